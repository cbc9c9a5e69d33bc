// The binding's calls out, handed to the object the host put in Module.host.
mergeInto(LibraryManager.library, {
  gimbal_host_write: function (bytes, count) {
    Module.host.write(HEAPU8.slice(bytes, bytes + count));
  },
  gimbal_host_set_timer: function (id, periodMs) {
    Module.host.setTimer(id, periodMs);
  },
  gimbal_host_kill_timer: function (id) {
    Module.host.killTimer(id);
  },
  gimbal_host_event: function (json) {
    Module.host.event(JSON.parse(UTF8ToString(json)));
  },
  gimbal_host_port_open: function () {
    return Module.host.portOpen() ? 1 : 0;
  },
});
