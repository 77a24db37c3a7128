// Every game script under tests/scripts played in the page's test mode prints, byte for byte, what
// the native headless runner prints with the same options (standard output and error), ends with
// the same status and writes the same files.
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { REPO, SCRIPTS, check, firstDifference, openTestMode, runNative, splitLines } from './lib.mjs';

// A treatment case starts from the phases tests/game/treatment_test.cpp plays it from.
const PHASES_OF_CASE = {
  'release_mid_stage.script': ['stage0'],
  'short_of_target.script': ['stage0'],
  'page_button_early.script': ['stage0'],
  'page_button_now.script': ['monsters', 'kato'],
  'page_three_twice.script': ['xray'],
  'both_monsters.script': ['monsters'],
  'kato_release.script': ['kato'],
  'xray_twice.script': ['xray'],
  'xray_tapped_twice.script': ['xray'],
  'level_button.script': ['washing', 'stage0', 'monsters', 'kato', 'xray'],
  'shower_stream.script': ['washing'],
  'second_finger_shower.script': ['washing'],
  'second_finger_tool.script': ['stage0'],
  'second_finger_monster.script': ['monsters'],
};

// Runs the game's tests make with options besides the window.
const EXTRA_RUNS = [
  { script: 'menus/leg_tap.script', args: ['--host-view-scale', '--host-missing', 'ViewScaleCheck,ShowFullScreenAd,ShowRewardAd'] },
  // A treatment phase drawn every frame: its dumps hold the draw calls, quads and pixels shaded.
  { script: 'visit/finger1.script', args: ['--draw-frames'] },
  // A particle file packaged broken (its checksum made for the broken bytes), read when the
  // shower is taken: one warning, and the visit goes on without that stream. The browser build
  // has no exceptions, so the parser's error must not be one.
  { script: 'visit/finger1.script', args: [], damage: { file: 'shower_view1_particle.plist', bytes: '<plist><dict><key>x</key><real>1' } },
];

// The test mode's own edges, each against the native runner: failures, options, the clock in the
// background, and dumps into a file (@DIR@ is a folder of the run's own; nothing prints it).
const CONTRACT = [
  { name: 'a malformed line stops the run with status 2', text: 'wait 1\nwiggle 3\nwait 1\n' },
  { name: 'a name that matches nothing stops the run', text: 'wait 4.2\ntap @noSuchNode\n' },
  { name: 'quit ends the run at once', text: 'wait 2.5\nquit\nwait 10\ndump\n' },
  { name: 'seed, frame rate, window and host options', text: 'wait 4.2\ntap @playButton\nwait 3.2\ndump\n',
    args: ['--window', '1242x2208', '--seed', '7', '--fps', '30', '--host-view-scale'] },
  { name: 'the clock in the background', text: 'wait 1\nbackground\nwait 3\nforeground\nwait 1.5\ndump\n' },
  // Every frame drawn, as a window draws them: the dumps' renderer figures are the page's own.
  { name: 'every frame drawn (renderer figures)', text: 'wait 4.2\ntap @playButton\nwait 3.2\ndump\n',
    args: ['--window', '768x1024', '--draw-frames'] },
  { name: 'dumps into a file', text: 'wait 2.5\ndump @DIR@/a.json\nwait 2\ndump @DIR@/b.json\ndump\n', files: ['a.json', 'b.json'] },
];

// The showcase program's script is not the game's.
const NOT_THE_GAME = new Set(['showcase.script']);

function scriptFiles() {
  const found = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else if (entry.name.endsWith('.script')) found.push(path.relative(SCRIPTS, full));
    }
  };
  walk(SCRIPTS);
  return found.filter((f) => !NOT_THE_GAME.has(f)).sort();
}

const read = (relative) => fs.readFileSync(path.join(SCRIPTS, relative), 'utf8');

// A script that needs another window says so in its opening comment ("run with --window 1024x768").
function windowOf(text) {
  const comments = [];
  for (const line of text.split('\n')) {
    if (!line.startsWith('#')) break;
    comments.push(line);
  }
  const m = /--window\s+(\d+x\d+)/.exec(comments.join('\n'));
  return m ? m[1] : '768x1024';
}

function runs() {
  const all = [];
  const unplayable = [];
  for (const file of scriptFiles()) {
    const base = path.basename(file);
    if (file.startsWith('treatment/') && !base.startsWith('to_')) {
      const phases = PHASES_OF_CASE[base];
      if (!phases) {
        unplayable.push(file);
        continue;
      }
      for (const phase of phases) {
        const prefix = `treatment/to_${phase}.script`;
        const text = read(prefix) + read(file);
        all.push({ name: `${prefix} + ${base}`, text, args: ['--window', windowOf(read(prefix))] });
      }
    } else {
      const text = read(file);
      all.push({ name: file, text, args: ['--window', windowOf(text)] });
    }
  }
  for (const c of CONTRACT) {
    all.push({ name: `(test mode) ${c.name}`, text: c.text, args: c.args || ['--window', '768x1024'], files: c.files, anyStatus: true });
  }
  for (const extra of EXTRA_RUNS) {
    const text = read(extra.script);
    const label = extra.damage ? `with ${extra.damage.file} damaged` : extra.args.join(' ');
    all.push({ name: `${extra.script} ${label}`, text, args: ['--window', windowOf(text), ...extra.args], damage: extra.damage });
  }
  return { all, unplayable };
}

// The packaged files with one of them changed, as the native runner's --assets and as a site of
// the same module that packs them.
async function damagedSite(t, damage, folder) {
  const assets = path.join(folder, 'assets');
  fs.cpSync(path.join(REPO, 'assets/game'), assets, { recursive: true });
  fs.writeFileSync(path.join(assets, damage.file), damage.bytes);
  const integrity = path.join(assets, 'integrity.txt');
  const sum = crypto.createHash('sha256').update(damage.bytes).digest('hex');
  const listed = fs.readFileSync(integrity, 'utf8').split('\n').map((line) => (line.endsWith(` ${damage.file}`)
    ? `${sum} ${Buffer.byteLength(damage.bytes)} ${damage.file}` : line));
  fs.writeFileSync(integrity, listed.join('\n'));
  execFileSync('python3', [path.join(REPO, 'web/make_site.py'), t.site, path.join(folder, 'site'), assets]);
  await t.server.stop();
  t.server.root = path.join(folder, 'site');
  await t.server.start();
  return ['--assets', assets];
}

async function compare(t, run) {
  const context = await t.context();
  const nativeDir = fs.mkdtempSync(path.join(os.tmpdir(), 'booboo-web-files-'));
  const pageDir = '/tmp';
  try {
    const nativeArgs = run.damage ? [...run.args, ...(await damagedSite(t, run.damage, nativeDir))] : run.args;
    const [native, web] = await Promise.all([
      runNative(t.native, nativeArgs, run.text.replaceAll('@DIR@', nativeDir)),
      openTestMode(context, t.server.url, run.text.replaceAll('@DIR@', pageDir), run.args),
    ]);
    const nativeLines = splitLines(native.stdout);
    if (!run.anyStatus) {
      check(native.status === 0, `the native run ended with ${native.status}: ${native.stderr.trim().split('\n').at(-1)}`);
    }
    const webStdout = web.output.map((l) => l + '\n').join('');
    check(webStdout === native.stdout, () => `standard output differs at ${firstDifference(nativeLines, web.output)}`);
    check(web.status === native.status, `status: native ${native.status}, web ${web.status}`);
    if (run.damage) {
      const warned = native.stdout.split('\n').filter((l) => l.includes('warning:'));
      check(warned.length === 1 && warned[0].includes(run.damage.file), `the damaged file gave ${JSON.stringify(warned)}`);
    }
    const nativeErrors = splitLines(native.stderr);
    check(JSON.stringify(web.errors) === JSON.stringify(nativeErrors),
      () => `standard error differs at ${firstDifference(nativeErrors, web.errors)}`);
    for (const file of run.files || []) {
      const mine = await web.page.evaluate((f) => {
        try {
          return Module.FS.readFile(f, { encoding: 'utf8' });
        } catch (e) {
          return null;
        }
      }, `${pageDir}/${file}`);
      check(mine !== null, `the page wrote no ${pageDir}/${file}`);
      check(fs.existsSync(path.join(nativeDir, file)), `the native run wrote no ${file}`);
      const theirs = fs.readFileSync(path.join(nativeDir, file), 'utf8');
      check(mine === theirs, () => `${file} differs at ${firstDifference(splitLines(theirs), splitLines(mine))}`);
    }
    await web.page.close();
    t.note(`${nativeLines.length} lines${native.status ? `, status ${native.status}` : ''}`);
  } finally {
    fs.rmSync(nativeDir, { recursive: true, force: true });
  }
}

export async function tests() {
  const { all, unplayable } = runs();
  const list = all.map((run) => ({
    name: `script ${run.name}`,
    parallel: true,
    run: (t) => compare(t, run),
  }));
  list.push({
    name: 'script every game script has a run',
    parallel: true,
    run: async () => {
      check(!unplayable.length, `no phase to start from for ${unplayable.join(', ')}: add it to PHASES_OF_CASE`);
    },
  });
  return list;
}
