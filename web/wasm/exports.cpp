// The functions the page calls. One session at a time; texts returned as
// const char* stay valid until the next call that returns text.
#include <array>
#include <memory>
#include <string>

#include <emscripten/emscripten.h>

#include "core/ops/outcome_table.h"
#include "core/res/string_table.h"
#include "web/wasm/calibration_json.h"
#include "web/wasm/catalogue_json.h"
#include "web/wasm/event_json.h"
#include "web/wasm/web_session.h"

namespace {

std::unique_ptr<gimbal::web::WebSession> g_session;
std::string g_text;
// Where the host puts a chunk of its reader's bytes; one buffer, reused.
std::array<std::uint8_t, 4096> g_feed{};

const char* Text(std::string text) {
    g_text = std::move(text);
    return g_text.c_str();
}

}  // namespace

extern "C" {

// A new session in `language` (9 English, 4 Chinese) with `pause_ms` after
// each served packet. Refused (0) while an upgrade runs.
EMSCRIPTEN_KEEPALIVE int gimbal_start(int language, int pause_ms) {
    if (g_session && g_session->running()) return 0;
    g_session.reset();
    g_session = std::make_unique<gimbal::web::WebSession>(static_cast<std::uint8_t>(language),
                                                          std::chrono::milliseconds(pause_ms));
    return 1;
}

EMSCRIPTEN_KEEPALIVE void gimbal_set_language(int language) {
    if (g_session) g_session->SetLanguage(static_cast<std::uint8_t>(language));
}

// String `id` of the tool's table in `language`.
EMSCRIPTEN_KEEPALIVE const char* gimbal_text(int id, int language) {
    return Text(std::string(
        gimbal::LoadString(gimbal::StringIdFromNumber(id),
                           gimbal::LanguageFromId(static_cast<std::uint8_t>(language)))));
}

// The headline of an upgrade that ended with outcome `name` (an ended
// event's "outcome") in `language`; empty for a name that is no outcome.
EMSCRIPTEN_KEEPALIVE const char* gimbal_outcome_text(const char* name, int language) {
    const gimbal::Language lang = gimbal::LanguageFromId(static_cast<std::uint8_t>(language));
    for (const gimbal::UpgradeOutcomeRow& row : gimbal::OutcomeRows())
        if (row.name == name) return Text(std::string(gimbal::OutcomeHeadline(row.outcome, lang)));
    return Text({});
}

EMSCRIPTEN_KEEPALIVE int gimbal_open_port() {
    return g_session && g_session->OpenPort() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void gimbal_close_port() {
    if (g_session) g_session->ClosePort();
}

EMSCRIPTEN_KEEPALIVE std::uint8_t* gimbal_feed_buffer() {
    return g_feed.data();
}

EMSCRIPTEN_KEEPALIVE int gimbal_feed_size() {
    return static_cast<int>(g_feed.size());
}

// The host's reader put `count` bytes at gimbal_feed_buffer().
EMSCRIPTEN_KEEPALIVE void gimbal_feed(int count) {
    if (!g_session || count <= 0) return;
    const auto n = static_cast<std::size_t>(count);
    g_session->Feed(g_feed.data(), n < g_feed.size() ? n : g_feed.size());
}

EMSCRIPTEN_KEEPALIVE void gimbal_hang_up(const char* reason) {
    if (g_session) g_session->HangUp(reason);
}

EMSCRIPTEN_KEEPALIVE void gimbal_timer(int id) {
    if (g_session) g_session->OnTimer(id);
}

EMSCRIPTEN_KEEPALIVE const char* gimbal_load(const char* path) {
    if (!g_session) return Text("{}");
    return Text(g_session->Load(path));
}

EMSCRIPTEN_KEEPALIVE int gimbal_download() {
    return g_session && g_session->Download() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int gimbal_running() {
    return g_session && g_session->running() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int gimbal_calibrate(const char* name) {
    return g_session && g_session->Calibrate(name) ? 1 : 0;
}

// The calibration buttons the page makes, in the order it shows them.
EMSCRIPTEN_KEEPALIVE const char* gimbal_calibration_commands() {
    return Text(gimbal::web::CalibrationCommandsJson());
}

EMSCRIPTEN_KEEPALIVE const char* gimbal_joystick_steps() {
    return Text(gimbal::web::JoystickStepsJson());
}

// What the catalogue offers a gimbal of these versions ("1.005", "2.010").
EMSCRIPTEN_KEEPALIVE const char* gimbal_catalogue_choice(const char* catalogue,
                                                         const char* hardware,
                                                         const char* firmware) {
    return Text(gimbal::web::CatalogueChoiceJson(catalogue, hardware, firmware));
}

}  // extern "C"

// The module has no program of its own: the page calls its exports.
int main() {
    return 0;
}
