// `gimbalctl simulate` in its own process: the pseudo-terminal it serves and,
// when it is stopped, what each board stored.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { createInterface } from 'node:readline';

export class SimulatedGimbal {
  static async start(args = []) {
    const program = process.env.GIMBALCTL;
    if (!program) throw new Error('GIMBALCTL names no gimbalctl program');
    const gimbal = new SimulatedGimbal();
    gimbal.child = spawn(program, ['simulate', ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
    gimbal.lines = [];
    gimbal.errors = '';
    gimbal.child.stderr.on('data', (d) => (gimbal.errors += d));
    const rl = createInterface({ input: gimbal.child.stdout });
    const first = new Promise((resolve, reject) => {
      rl.once('line', resolve);
      gimbal.child.once('exit', (code) => reject(new Error(`simulate ended (${code}): ${gimbal.errors}`)));
    });
    gimbal.path = await first;
    rl.on('line', (line) => gimbal.lines.push(line));
    gimbal.closed = once(rl, 'close');
    return gimbal;
  }

  // Stops the simulated gimbal; returns {board: {size, fnv}} of what it stored.
  async stop() {
    this.child.kill('SIGINT');
    await this.closed;
    const stored = {};
    for (const line of this.lines) {
      const m = /^ID(\d): (\d+) bytes stored, FNV-1a ([0-9a-f]{16})/.exec(line);
      if (m) stored[Number(m[1])] = { size: Number(m[2]), fnv: m[3] };
    }
    return stored;
  }
}

// The digest the simulated gimbal prints of a stored image.
export function fnv1a64(bytes) {
  let digest = 0xcbf29ce484222325n;
  for (const byte of bytes) digest = BigInt.asUintN(64, (digest ^ BigInt(byte)) * 0x100000001b3n);
  return digest.toString(16).padStart(16, '0');
}
