// navigator.serial for the browser tests: a port whose bytes travel over a
// WebSocket to the tests' bridge. Injected before the page's own code runs,
// so the page uses it unchanged. `url` null takes Web Serial away instead.
function installSerialStandIn(url) {
  if (url === null) {
    Object.defineProperty(Navigator.prototype, 'serial', { get: () => undefined, configurable: true });
    return;
  }
  const record = { openOptions: null, bytesWritten: 0, signals: null };
  window.serialStandIn = record;
  class StandInPort {
    async open(options) {
      record.openOptions = options;
      const socket = new WebSocket(url);
      socket.binaryType = 'arraybuffer';
      await new Promise((resolve, reject) => {
        socket.onopen = resolve;
        socket.onerror = () => reject(new DOMException('Failed to open serial port.', 'NetworkError'));
      });
      this.socket = socket;
      this.readable = new ReadableStream({
        start(controller) {
          socket.onmessage = (m) => controller.enqueue(new Uint8Array(m.data));
          socket.onclose = () => {
            try {
              controller.error(new DOMException('The device has been lost.', 'NetworkError'));
            } catch {
              // The reader was cancelled already.
            }
          };
        },
      });
      this.writable = new WritableStream({
        write(chunk) {
          record.bytesWritten += chunk.length;
          socket.send(chunk);
        },
      });
    }
    async setSignals(signals) {
      record.signals = signals;
    }
    async close() {
      this.socket?.close();
    }
  }
  const serial = {
    requestPort: async () => new StandInPort(),
    getPorts: async () => [],
    addEventListener() {},
    removeEventListener() {},
  };
  Object.defineProperty(Navigator.prototype, 'serial', { get: () => serial, configurable: true });
}
