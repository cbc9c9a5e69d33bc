// Carries the bytes of the page's Web Serial stand-in over a WebSocket to a
// pseudo-terminal and back. The far end closing the line (a hang-up) closes
// the socket, as a pulled cable ends a real port's reader.
import fs from 'node:fs';
import tty from 'node:tty';
import { WebSocketServer } from 'ws';

export class SerialBridge {
  static async start(ptyPath) {
    const bridge = new SerialBridge();
    bridge.ptyPath = ptyPath;
    bridge.hungUpAt = null;  // Date.now() when the line went away
    bridge.fromPage = 0;
    bridge.server = new WebSocketServer({ host: '127.0.0.1', port: 0 });
    bridge.server.on('connection', (socket) => bridge.serve(socket));
    await new Promise((resolve) => bridge.server.once('listening', resolve));
    bridge.url = `ws://127.0.0.1:${bridge.server.address().port}/`;
    return bridge;
  }

  serve(socket) {
    const fd = fs.openSync(this.ptyPath, fs.constants.O_RDWR | fs.constants.O_NOCTTY);
    const line = new tty.ReadStream(fd);
    line.setRawMode(true);
    const end = () => {
      if (this.hungUpAt === null) this.hungUpAt = Date.now();
      socket.close();
    };
    line.on('data', (bytes) => socket.send(bytes));
    line.on('error', end);
    line.on('end', end);
    socket.on('message', (bytes) => {
      this.fromPage += bytes.length;
      try {
        fs.writeSync(fd, bytes);
      } catch {
        end();
      }
    });
    socket.on('close', () => line.destroy());
  }

  async stop() {
    for (const client of this.server.clients) client.terminate();
    await new Promise((resolve) => this.server.close(resolve));
  }
}
