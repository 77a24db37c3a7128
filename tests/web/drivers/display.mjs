// What the headful engines need around them on a machine with no screen and no sound card: a
// virtual X display (Xvfb) and a PulseAudio server with one null sink, each started here, in a
// folder of its own, and stopped again. Every process is started in a session of its own
// (setsid), so that it outlives no test run and a whole group can be ended at once.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Starts a program detached in a session of its own; `stop()` ends its whole process group.
export function startDetached(program, args, { env = process.env, stdout = 'ignore', log = null } = {}) {
  const out = log ? fs.openSync(log, 'a') : stdout;
  const child = spawn(program, args, { env, detached: true, stdio: ['ignore', out, log ? out : 'ignore'] });
  if (log) fs.closeSync(out);
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve(signal || code)));
  child.on('error', () => {});
  let stopped = false;
  return {
    child,
    exited,
    async stop() {
      if (stopped) return;
      stopped = true;
      const signal = (name) => {
        try {
          process.kill(-child.pid, name);
        } catch {}
      };
      signal('SIGTERM');
      const gone = await Promise.race([exited.then(() => true), sleep(2000).then(() => false)]);
      if (!gone) signal('SIGKILL');
      // whatever the group left behind (a browser's helpers) goes too
      await sleep(50);
      signal('SIGKILL');
    },
  };
}

// A virtual screen of the given size; resolves with {display: ':N', stop()}.
export async function startXvfb({ width = 1920, height = 1600 } = {}) {
  const child = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp', '-noreset'],
    { detached: true, stdio: ['ignore', 'pipe', 'ignore'] });
  child.on('error', () => {});
  const display = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('Xvfb did not start in 10 s')), 10000);
    child.stdout.on('data', (d) => {
      text += d;
      if (text.includes('\n')) {
        clearTimeout(timer);
        resolve(`:${text.trim()}`);
      }
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`Xvfb ended with ${code} before it gave a display`));
    });
  });
  child.stdout.destroy();
  const exited = new Promise((resolve) => child.once('exit', resolve));
  return {
    display,
    async stop() {
      try {
        process.kill(-child.pid, 'SIGTERM');
      } catch {}
      await Promise.race([exited, sleep(2000)]);
      try {
        process.kill(-child.pid, 'SIGKILL');
      } catch {}
    },
  };
}

// A sound server with a null sink, so an engine's AudioContext has a device to start on.
// Resolves with {server: 'unix:…', stop()}; the server is what PULSE_SERVER names.
export async function startPulse() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'booboo-pulse-'));
  const socket = path.join(dir, 'native');
  const env = { ...process.env, HOME: dir, XDG_RUNTIME_DIR: dir, XDG_CONFIG_HOME: dir, PULSE_RUNTIME_PATH: dir };
  const args = ['-n', '--daemonize=no', '--exit-idle-time=-1', '--disable-shm', '--log-target=stderr',
    '--load', `module-native-protocol-unix auth-anonymous=1 socket=${socket}`,
    '--load', 'module-null-sink sink_name=booboo_null',
    '--load', 'module-always-sink'];
  // as root the server insists on its system mode unless told otherwise
  if (process.getuid && process.getuid() === 0) args.unshift('--system=false');
  const proc = startDetached('pulseaudio', args, { env, log: path.join(dir, 'log') });
  const deadline = Date.now() + 10000;
  for (;;) {
    const up = await new Promise((resolve) => {
      const c = net.connect(socket, () => {
        c.end();
        resolve(true);
      });
      c.on('error', () => resolve(false));
    });
    if (up) break;
    const ended = await Promise.race([proc.exited, sleep(100).then(() => null)]);
    if (ended !== null || Date.now() > deadline) {
      const log = fs.existsSync(path.join(dir, 'log')) ? fs.readFileSync(path.join(dir, 'log'), 'utf8').trim().split('\n').slice(-3) : [];
      await proc.stop();
      throw new Error(`pulseaudio did not start: ${log.join(' | ')}`);
    }
  }
  return {
    server: `unix:${socket}`,
    async stop() {
      await proc.stop();
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

// A free TCP port on 127.0.0.1.
export function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}
