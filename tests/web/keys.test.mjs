// The keys the game answers (Escape, Backspace) are the game's from the moment they go down: the
// browser's own use of them (Backspace once went back a page, Escape leaves full screen) is
// stopped on the key's way down and on its way up, while a key the game does not know reaches
// the browser as usual.
import { check, openLive } from './lib.mjs';

async function gameKeysStayInTheGame(t) {
  const context = await t.context({ viewport: { width: 768, height: 1024 } });
  const { page } = await openLive(context, t.server.url);
  const stopped = await page.evaluate(() => {
    const out = {};
    for (const key of ['Escape', 'Backspace', 'a']) {
      for (const type of ['keydown', 'keyup']) {
        const event = new KeyboardEvent(type, { key, bubbles: true, cancelable: true });
        document.dispatchEvent(event);
        out[`${key} ${type}`] = event.defaultPrevented;
      }
    }
    return out;
  });
  for (const [what, prevented] of Object.entries(stopped)) {
    const gameKey = !what.startsWith('a ');
    check(prevented === gameKey, `${what}: the browser's default ${prevented ? 'was' : 'was not'} stopped`);
  }
  t.note(JSON.stringify(stopped));
}

export async function tests() {
  return [{ name: 'keys the game answers stay in the game, going down and coming up', run: gameKeysStayInTheGame }];
}
