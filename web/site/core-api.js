// The calls the page makes into the core's module, host-agnostic: the page
// runs it on the browser's timers and Web Serial, the tests on a virtual clock.
export const LANG_ENGLISH = 9;
export const LANG_CHINESE = 4;

export class CoreApi {
  constructor(module) {
    this.m = module;
    this.feedAt = module._gimbal_feed_buffer();
    this.feedSize = module._gimbal_feed_size();
    this.folderMade = false;
  }

  // A new session; false while an upgrade runs.
  start(language, pauseMs) {
    return this.m._gimbal_start(language, pauseMs) === 1;
  }
  setLanguage(language) {
    this.m._gimbal_set_language(language);
  }
  // String `id` of the tool's table.
  text(id, language) {
    return this.m.UTF8ToString(this.m._gimbal_text(id, language));
  }
  // The headline of an upgrade's outcome (an ended event's name); '' for none.
  outcomeText(name, language) {
    return this.m.ccall('gimbal_outcome_text', 'string', ['string', 'number'], [name, language]);
  }
  openPort() {
    return this.m._gimbal_open_port() === 1;
  }
  closePort() {
    this.m._gimbal_close_port();
  }
  // A chunk from the serial reader.
  feed(bytes) {
    for (let at = 0; at < bytes.length; at += this.feedSize) {
      const chunk = bytes.subarray(at, Math.min(bytes.length, at + this.feedSize));
      this.m.HEAPU8.set(chunk, this.feedAt);
      this.m._gimbal_feed(chunk.length);
    }
  }
  hangUp(reason) {
    this.m.ccall('gimbal_hang_up', null, ['string'], [reason]);
  }
  timer(id) {
    this.m._gimbal_timer(id);
  }
  // Loads a file's bytes as the tool loads a file; what `gimbalctl info` tells.
  load(name, bytes) {
    if (!this.folderMade) {
      this.m.FS.mkdir('/firmware');
      this.folderMade = true;
    }
    const path = '/firmware/' + (name.replace(/[/\\]/g, '_') || 'firmware');
    this.m.FS.writeFile(path, bytes);
    return JSON.parse(this.m.ccall('gimbal_load', 'string', ['string'], [path]));
  }
  // Download of the loaded file; false while an upgrade runs.
  download() {
    return this.m._gimbal_download() === 1;
  }
  running() {
    return this.m._gimbal_running() === 1;
  }
  // A calibration command by its name (read-acc, joystick-middle, ...).
  calibrate(name) {
    return this.m.ccall('gimbal_calibrate', 'number', ['string'], [name]) === 1;
  }
  // What the catalogue's text offers a gimbal of these versions ("1.005").
  catalogueChoice(catalogue, hardware, firmware) {
    return JSON.parse(this.m.ccall('gimbal_catalogue_choice', 'string',
                                   ['string', 'string', 'string'], [catalogue, hardware, firmware]));
  }
  // The calibration buttons, in the order the page shows them: {command, string, group}.
  calibrationCommands() {
    return JSON.parse(this.m.UTF8ToString(this.m._gimbal_calibration_commands()));
  }
  joystickSteps() {
    return JSON.parse(this.m.UTF8ToString(this.m._gimbal_joystick_steps()));
  }
}
