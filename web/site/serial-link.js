// The gimbal's port through Web Serial: opened as the tool opens a port
// (115200 baud, 8N1, no flow control, DTR and RTS off), read chunk by chunk
// into the core, written in order. A reader that ends or fails is a lost port.
export class SerialLink {
  constructor(serial, { onBytes, onLost }) {
    this.serial = serial;
    this.onBytes = onBytes;
    this.onLost = onLost;
    this.port = null;
    this.writer = null;
    this.writes = Promise.resolve();
    this.lost = false;
  }

  get open() {
    return this.port !== null && !this.lost;
  }

  // Asks the user for the port and opens it; throws what the browser threw.
  async choose() {
    const port = await this.serial.requestPort();
    await this.close();
    await port.open({ baudRate: 115200, dataBits: 8, stopBits: 1, parity: 'none',
                      flowControl: 'none' });
    try {
      await port.setSignals({ dataTerminalReady: false, requestToSend: false });
    } catch {
      // A port without modem lines is still a port.
    }
    this.port = port;
    this.lost = false;
    this.writer = port.writable.getWriter();
    this.readLoop(port);
  }

  write(bytes) {
    const writer = this.writer;
    if (!writer) return;
    this.writes = this.writes.then(() => writer.write(bytes)).catch((e) => this.markLost(e));
  }

  async readLoop(port) {
    let reason = 'the port was closed';
    const reader = port.readable.getReader();
    this.reader = reader;
    try {
      for (;;) {
        const { value, done } = await reader.read();
        if (done) break;
        if (value && value.length) this.onBytes(value);
      }
    } catch (e) {
      reason = e && e.message ? e.message : String(e);
    }
    try {
      reader.releaseLock();
    } catch {
      // Already released by close().
    }
    if (this.port === port && !this.closing) this.markLost(new Error(reason));
  }

  markLost(error) {
    if (this.lost || !this.port) return;
    this.lost = true;
    this.onLost(error && error.message ? error.message : String(error));
  }

  async close() {
    const port = this.port;
    if (!port) return;
    this.closing = true;
    try {
      await this.reader?.cancel();
      this.writer?.releaseLock();
      await port.close();
    } catch {
      // A port that went away cannot be closed any further.
    }
    this.port = null;
    this.writer = null;
    this.closing = false;
  }
}
