/*
 * Turns the user's actions into calls on one device session and paints the session's events back
 * into the controls through the view. A firmware file goes from the path display through
 * BeginUpgrade into the session, and the upgrade events lock, move and unlock the controls. A
 * calibration click leaves through Click and comes back as a reply, a failure or a lost device,
 * with awaiting_reply_ remembering which button is owed an answer. The selected tab decides where
 * replies are routed and on which page their status appears. SetLanguage rewrites the texts and
 * empties the log, so it has to run before anything is logged at start-up.
 */
#include "core/dialog/main_window_core.h"

#include <algorithm>
#include <utility>

#include "core/dialog/messages.h"
#include "core/res/dialog_layout.h"
#include "core/serial/port_name.h"

namespace gimbal {

// Works from the button's row, not from the reply's code: a reply without a command, or whose
// command has no button, gets the default target, which shows nothing.
StatusTarget ReplyStatusTarget(const CalibrationReply& reply, const CalibrationCommand* command,
                               int current_tab) {
    const CalibrationButton* button = command != nullptr ? ButtonOf(*command) : nullptr;
    if (button == nullptr) return {};
    // The reply's own text goes to the owning page when its tab is selected, and also from any
    // other tab when the row has no text for the other page.
    if (button->other_tab_status == StringId::none || current_tab == TabOf(command->group))
        return {button->page, reply.status_string};
    // The other page's text is for a user looking at a calibration tab; on any further tab, such
    // as the firmware page, nothing is shown.
    if (current_tab != kAttitudeTab && current_tab != kJoystickTab)
        return {button->page, StringId::none};
    // For example, a reply to a Page::Setting button while the joystick tab is selected is told on
    // Page::CalibrBotton, with the row's other_tab_status.
    return {button->page == Page::Setting ? Page::CalibrBotton : Page::Setting,
            button->other_tab_status};
}

// The log holds language_ by reference, so its reset text follows a later SetLanguage without
// being told.
MainWindowCore::MainWindowCore(View& view, Timers& timers, PortDiscovery& discovery,
                               std::unique_ptr<SerialPort> port, MainWindowOptions options)
    : view_(view),
      discovery_(discovery),
      log_(view, language_),
      session_(timers, std::move(port),
               DeviceOptions{.packet_pause = options.packet_pause, .clock = options.clock}),
      catalogue_(*this, timers) {
    session_.AddListener(this);
}

MainWindowCore::~MainWindowCore() {
    // Done while the members still exist, so that nothing the session reports during its own
    // destruction reaches this object.
    session_.RemoveListener(this);
}

void MainWindowCore::InitMainWindow(std::uint8_t language) {
    // Must precede the three log lines below: SetLanguage empties the log and would wipe them.
    SetLanguage(language);
    // The Help state goes from wide to narrow: the window fixes its two
    // widths now, at the template's size, and starts narrow.
    OnBnClickedHelp();
    EnumSerialPorts();
    log_.AppendLog(LoadText(StringId::step_select_port));
    log_.AppendLog(LoadText(StringId::step_select_file));
    log_.AppendLog(LoadText(StringId::step_download));
}

// ------------------------------------------------------------- firmware file

void MainWindowCore::OpenFirmwareFile() {
    std::string path;
    // A cancelled dialog leaves the path display and the loaded firmware as they were.
    if (!view_.ChooseFirmwareFile(fixed_text::kFirmwareFilter, &path)) return;
    LoadFirmware(std::move(path));
}

void MainWindowCore::OpenFirmwarePath(std::string path) {
    // The running upgrade sends from the file loaded last.
    if (session_.RefusedWhileUpgrading(StringId::open_refused_upgrading)) return;
    LoadFirmware(std::move(path));
}

void MainWindowCore::OpenCatalogueFile() {
    std::string path;
    if (!view_.ChooseFirmwareFile(fixed_text::kCatalogueFilter, &path)) return;
    OpenCatalogue(path);
}

void MainWindowCore::OnTimer(int id) {
    // The panel and the session share one Timers, so the id alone tells whose tick it is; every id
    // but the catalogue's goes to the session.
    if (id == TIMER_CATALOGUE)
        catalogue_.OnTimer();
    else
        session_.OnTimer(id);
}

FirmwareLoadResult MainWindowCore::LoadFirmware(std::string path) {
    // Shown before the load, because OnFirmwareLoaded empties the display for an illegal file;
    // written afterwards, the refused path would come back.
    view_.SetPathText(path);
    FirmwareLoadResult result = session_.LoadFirmware(std::move(path));
    catalogue_.OnFileOpenedByHand(result);
    return result;
}

FirmwareLoadResult MainWindowCore::UseFirmware(std::shared_ptr<const LoadedFirmware> firmware) {
    // The path is read before the move on the next line gives the pointer away; a null firmware
    // leaves the display alone.
    if (firmware) view_.SetPathText(firmware->path());
    return session_.UseFirmware(std::move(firmware));
}

void MainWindowCore::Show(const Notice& notice) {
    view_.MessageBox({notice.text, {}, notice.detail});
}

void MainWindowCore::DownloadFirmware() {
    // Before the port name is taken: the running upgrade reopens by it.
    if (session_.RefusedWhileUpgrading(StringId::download_refused_upgrading)) return;
    const std::string path = view_.PathText();
    if (path.empty()) Show(MakeNotice(NoticeId::no_file_chosen, language_));
    BeginUpgrade(path, false);
}

void MainWindowCore::StartUpgrade() {
    if (session_.RefusedWhileUpgrading(StringId::download_refused_upgrading)) return;
    // With `loaded` true the path is not looked at, so an empty one will do.
    BeginUpgrade({}, true);
}

// Three ways to start: the catalogue's file after a fresh check, the firmware already loaded, or a
// path the session reads itself. The port name is set first, as each of them may open the port by
// it; with no port selected it is empty.
void MainWindowCore::BeginUpgrade(const std::string& path, bool loaded) {
    session_.SetPortName(view_.SelectedPort().value_or(std::string()));
    catalogue_.SetUpgradeStarting(true);
    // When the check fails, CheckChosenFile has already told the user, and no upgrade is started.
    if (!loaded && catalogue_.IsChosenFile(path)) {
        // The catalogue's file is sent as checked against it now, not as
        // it was when it was chosen.
        if (std::shared_ptr<const LoadedFirmware> checked = catalogue_.CheckChosenFile()) {
            // Upgrade sends the firmware loaded last, so the checked one has to be put in place
            // first.
            session_.UseFirmware(std::move(checked));
            session_.Upgrade();
        }
    } else if (loaded) {
        session_.Upgrade();
    } else {
        session_.Download(path);
    }
    // Reached on a failed check too; a flag left set would keep marking later port openings as an
    // upgrade's.
    catalogue_.SetUpgradeStarting(false);
}

// Only an illegal file clears the path display, and only a loaded one touches the progress bar; a
// file error keeps the path and shows a notice, and a file too large changes no control here.
void MainWindowCore::OnFirmwareLoaded(const FirmwareLoadResult& result) {
    switch (result.outcome) {
        case LoadOutcome::file_error:
            if (const std::optional<Notice> notice = NoticeForLoad(result, language_))
                Show(*notice);
            break;
        case LoadOutcome::illegal:
            view_.SetPathText("");
            break;
        case LoadOutcome::loaded:
            // The upper end depends on the file, so the range is renewed with each load, and the
            // position goes back to 0 to drop what an earlier upgrade left.
            view_.SetProgressRange(0, result.firmware->summary().progress_upper);
            view_.SetProgressPos(0);
            break;
        case LoadOutcome::too_large:
            break;
    }
}

// ---------------------------------------------------------------- serial bar

void MainWindowCore::EnumSerialPorts() {
    // The registry's list on Windows, the serial devices that exist on Linux.
    listed_ports_ = SortPortNames(discovery_.EnumSerialPorts());
    // The first name is selected; -1 stands for no selection when the list is empty.
    view_.SetPortList(listed_ports_, listed_ports_.empty() ? -1 : 0);
}

void MainWindowCore::OnPortsChanged() {
    // An open port keeps the list as it was (it is disabled then).
    if (session_.is_open()) return;
    std::vector<std::string> names = SortPortNames(discovery_.EnumSerialPorts());
    // Both lists are sorted, so equal sets of ports compare equal whatever order discovery
    // returned; the list and the user's selection then stay untouched.
    if (names == listed_ports_) return;
    // A port that appeared is the gimbal just plugged in: it is chosen.
    // Otherwise the chosen port stays chosen while it is there.
    const auto index_of = [&names](const std::string& name) {
        const auto at = std::find(names.begin(), names.end(), name);
        return at == names.end() ? -1 : static_cast<int>(at - names.begin());
    };
    int selected = -1;
    // Looks for the first name missing from the old list. With COM3 and COM5 listed and COM4
    // plugged in, names is COM3, COM4, COM5 and index 1 is selected; of several new ports the
    // first in sorted order wins.
    for (std::size_t i = 0; i < names.size() && selected < 0; ++i)
        if (std::find(listed_ports_.begin(), listed_ports_.end(), names[i]) == listed_ports_.end())
            selected = static_cast<int>(i);
    if (selected < 0) {
        // Nothing new, so a port has gone. With COM5 chosen and COM3 unplugged, COM5 is found
        // again at index 0; if the chosen port itself went, the first one left is taken.
        const std::optional<std::string> chosen = view_.SelectedPort();
        selected = chosen ? index_of(*chosen) : -1;
        if (selected < 0 && !names.empty()) selected = 0;
    }
    // Replaced only now, since the search for a new port compares against the old list.
    listed_ports_ = std::move(names);
    view_.SetPortList(listed_ports_, selected);
}

void MainWindowCore::OnBnClickedSearchSerial() {
    // Unlike OnPortsChanged, this selects the first port again even when the list has not changed.
    EnumSerialPorts();
}

// Only asks the session; the button's label and the locked port list change in OnPortOpened and
// OnPortClosed, so they follow what the port really did.
void MainWindowCore::OnBnClickedOpenSerial() {
    if (session_.is_open())
        session_.Close();
    else
        session_.Open(view_.SelectedPort().value_or(std::string()));
}

void MainWindowCore::OnPortOpened() {
    // A request made before this opening is no longer owed an answer on the page.
    awaiting_reply_ = nullptr;
    view_.EnableControl(Page::Main, idc::PortList, false);
    view_.EnableControl(Page::Main, idc::SearchSerial, false);
    view_.SetControlText(Page::Main, idc::OpenSerial, LoadText(StringId::close_serial));
    // Windows hands out ever higher COM numbers to a gimbal plugged into new
    // sockets; from 500 on its record of used numbers is wiped.
    const std::optional<int> number = ParseComPort(session_.port_name());
    // The conditions are tested in order, so the record is wiped only for a COM number at or above
    // the limit: COM499 is left alone, COM500 triggers it. A name that gives no number skips it,
    // and only a key that could not be opened brings up the message.
    if (number && *number >= kArbiterResetFrom &&
        discovery_.ResetComNameArbiter() == ArbiterReset::key_not_opened)
        view_.MessageBox({std::string(fixed_text::kRunAsAdministrator),
                          std::string(fixed_text::kWarningCaption),
                          {}});
}

void MainWindowCore::OnPortClosed() {
    view_.SetControlText(Page::Main, idc::OpenSerial, LoadText(StringId::open_serial));
    view_.EnableControl(Page::Main, idc::PortList, true);
    view_.EnableControl(Page::Main, idc::SearchSerial, true);
}

void MainWindowCore::OnPortOpenFailed(const SerialError& error) {
    // One failure can give several notices; they are shown one after the other in the table's
    // order.
    for (const Notice& notice : NoticesForOpenFailure(error, language_)) Show(notice);
}

// ------------------------------------------------------------------- upgrade

void MainWindowCore::OnUpgradeStarted() {
    // Only the position is reset; the range still stands from OnFirmwareLoaded.
    view_.SetProgressPos(0);
    EnableUpgradeControls(false);
}

void MainWindowCore::OnUpgradeProgress(const UpgradeProgress& progress) {
    view_.SetProgressPos(progress.position);
}

// The result is not consulted: the controls come back after a failed upgrade just as after a
// finished one.
void MainWindowCore::OnUpgradeEnded(const UpgradeResult&) {
    EnableUpgradeControls(true);
}

void MainWindowCore::EnableUpgradeControls(bool enable) {
    view_.EnableControl(Page::Main, idc::OpenSerial, enable);
    view_.EnableControl(Page::Main, idc::TabControl, enable);
    // A disabled tab control does not grey its pages' buttons: they are
    // disabled themselves, so they look as unusable as they are.
    view_.EnableControl(Page::Download, idc::OpenFile, enable);
    view_.EnableControl(Page::Download, idc::Download, enable);
}

void MainWindowCore::OnLog(const LogEntry& entry) {
    // Worded in the language of the moment; entries already in the box are not translated later,
    // which is why SetLanguage empties it.
    log_.AppendLog(LogEntryText(entry, language_));
}

// --------------------------------------------------------------- calibration

void MainWindowCore::Click(const CalibrationCommand& command) {
    // A non-zero pending marks a command that locks both timed buttons, whichever of the two was
    // clicked; OnCalibrationReply unlocks them by the same test.
    if (command.pending != 0) EnableTimedButtons(false);
    // Noted before the request goes out, so that an outcome reported from inside Calibrate clears
    // it; set afterwards, it would name a button that is no longer waiting.
    awaiting_reply_ = ButtonOf(command);
    session_.Calibrate(command);
}

void MainWindowCore::OnStnClickedStatus(Page page) {
    view_.SetControlText(page, idc::Status, "");
}

void MainWindowCore::EnableTimedButtons(bool enable) {
    view_.EnableControl(Page::Setting, idc::InitGyro, enable);
    view_.EnableControl(Page::Setting, idc::CalibrAcc, enable);
}

void MainWindowCore::OnCalibrationReply(const CalibrationReply& reply,
                                        const CalibrationCommand* command) {
    awaiting_reply_ = nullptr;
    const StatusTarget status = ReplyStatusTarget(reply, command, current_tab_);
    if (status.string_id != StringId::none) {
        // The reply is copied because only its status text is exchanged for the target page's; the
        // readings below still come from the original.
        CalibrationReply shown = reply;
        shown.status_string = status.string_id;
        view_.SetControlText(status.page, idc::Status, CalibrationStatusText(shown, language_));
    }
    // The layout is found by the reply's code, not by `command`, so readings can reach their boxes
    // even when no command is given. They go to the owning page, wherever the status was shown.
    const CalibrationCommand* layout = ReplyLayout(reply.code);
    if (const CalibrationButton* shown_on = layout ? ButtonOf(*layout) : nullptr) {
        // reading_count must not exceed the number of boxes or readings, as both are indexed
        // without a further check.
        for (int i = 0; i < reply.reading_count; ++i) {
            const auto at = static_cast<std::size_t>(i);
            view_.SetDlgItemInt(shown_on->page, shown_on->boxes[at], reply.readings[at]);
        }
    }
    // A reply without a command, or to one that locked nothing, leaves the timed buttons as they
    // are.
    if (command != nullptr && command->pending != 0) EnableTimedButtons(true);
}

void MainWindowCore::OnCalibrationFailed(const CalibrationCommand& command,
                                         CalibrationOutcome outcome) {
    // A device lost is told on the page by OnDeviceLost, which follows.
    if (outcome != CalibrationOutcome::device_lost) awaiting_reply_ = nullptr;
    switch (outcome) {
        case CalibrationOutcome::port_closed:
            if (const std::optional<Notice> notice = NoticeForCalibration(outcome, language_))
                Show(*notice);
            break;
        case CalibrationOutcome::no_reply:
            EnableTimedButtons(true);
            view_.SetControlText(Page::Setting, idc::Status, LoadText(command.fail_string));
            break;
        // Only the buttons are released here; awaiting_reply_ is kept so that OnDeviceLost can
        // find the page to write on.
        case CalibrationOutcome::device_lost:
            EnableTimedButtons(true);
            break;
        case CalibrationOutcome::reply:
            break;
    }
}

void MainWindowCore::OnDeviceLost(std::string_view) {
    // Taken and cleared in one step, so a second report of the loss writes nothing; with no
    // request open, the status lines stay unchanged.
    const CalibrationButton* waiting = std::exchange(awaiting_reply_, nullptr);
    if (waiting != nullptr)
        view_.SetControlText(waiting->page, idc::Status,
                             MakeNotice(NoticeId::device_lost, language_).text);
}

// ------------------------------------------------ tabs, help panel, language

void MainWindowCore::OnTcnSelchangeTab(int tab) {
    current_tab_ = tab;
    // Reads current_tab_, so the new tab has to be stored first. This also runs for an index
    // outside the pages, which then shows no page.
    RouteReplies();
    if (tab < 0 || tab > kJoystickTab) return;
    // The Help button lives on the joystick page: no other page shows the panel.
    if (tab != kJoystickTab) HideHelpPanel();
    view_.ShowPage(tab);
}

void MainWindowCore::RouteReplies() {
    // The selected page is the one a reply acts on.
    const bool upgrade = current_tab_ == 0 && !catalogue_.awaiting_versions();
    session_.SetReplyRoute(upgrade ? ReplyRoute::upgrade : ReplyRoute::calibration);
}

void MainWindowCore::OnBnClickedHelp() {
    // Flips between 1 and 0: the start-up call finds 1 and makes it 0, so the window starts
    // narrow.
    const int wide = m_helpShown == 1 ? 0 : 1;
    SetHelpShown(wide);
    view_.ShowHelpPanel(wide == 1);
}

void MainWindowCore::SetHelpShown(int shown) {
    m_helpShown = shown;
    view_.SetControlText(Page::CalibrBotton, idc::Help,
                         LoadText(shown == 1 ? StringId::help_shown : StringId::help_hidden));
}

void MainWindowCore::HideHelpPanel() {
    view_.ShowHelpPanel(false);
    SetHelpShown(0);
}

void MainWindowCore::OnCbnSelchangeLanguage(int item) {
    SetLanguage(item == 0 ? LANG_ENGLISH : LANG_CHINESE);
}

// The question is asked only while an upgrade runs; otherwise the window may close at once.
bool MainWindowCore::MayClose() {
    // A board left half-written is lost: the user is asked, and No leaves
    // the upgrade running.
    return !session_.upgrade().running() ||
           view_.AskYesNo(LoadText(StringId::stop_upgrade_question));
}

void MainWindowCore::SetLanguage(std::uint8_t language) {
    // Set before anything is written, because every LoadText below reads it.
    language_ = LanguageFromId(language);
    view_.ShowLanguage(language_);

    struct Label {
        Page page;
        int id;
        StringId string;
    };
    static constexpr Label kMainLabels[] = {
        {Page::Main, idc::SearchSerial, StringId::search_serial},
        {Page::Main, idc::SerialGroup, StringId::serial_group},
    };
    static constexpr Label kPageLabels[] = {
        {Page::Download, idc::OpenFile, StringId::open_file},
        {Page::Download, idc::Download, StringId::download},
        {Page::Setting, idc::GyroLabel, StringId::gyro_label},
        {Page::Setting, idc::AccLabel, StringId::acc_label},
        {Page::Setting, idc::GyroAccGroup, StringId::gyro_acc_group},
        {Page::CalibrBotton, idc::JoystickGroup, StringId::calibration_joystick},
        {Page::CalibrBotton, idc::Value1Label, StringId::value1_label},
        {Page::CalibrBotton, idc::Value2Label, StringId::value2_label},
    };
    // Kept out of the tables below because this label depends on whether the port is open.
    view_.SetControlText(
        Page::Main, idc::OpenSerial,
        LoadText(session_.is_open() ? StringId::close_serial : StringId::open_serial));
    for (const Label& label : kMainLabels)
        view_.SetControlText(label.page, label.id, LoadText(label.string));
    // Relabelled in place: the selection, and so the shown page, stays.
    int tab = 0;
    // The tab index simply counts along, so kTabTexts must be in the order of the tabs.
    for (const StringId text : layout::kTabTexts) view_.SetTabText(tab++, LoadText(text));
    view_.SetControlText(Page::Setting, idc::Status, "");
    log_.Clear();
    for (const Label& label : kPageLabels)
        view_.SetControlText(label.page, label.id, LoadText(label.string));
    // Each row's label comes from its command, which is dereferenced unchecked: every button in
    // the table needs one.
    for (const CalibrationButton& button : CalibrationButtonTable())
        view_.SetControlText(button.page, button.button, LoadText(CommandOf(button)->label));
    // Passing the present state renews the button's label in the new language without changing the
    // window's width.
    SetHelpShown(m_helpShown);
    view_.WriteHelpText(language_);
}

}  // namespace gimbal
