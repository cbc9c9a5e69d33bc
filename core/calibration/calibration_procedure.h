#pragma once
// The calibration commands of the attitude and joystick pages: their buttons,
// the hand-over of a page's command to the port (message 2032), the decoding
// of the gimbal's replies into the pages, and the attitude page's timed
// request (timer 3). The main window's core owns one and forwards its button
// entry points here. Everything runs on the user-interface thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/calibration/commands.h"
#include "core/ops/outcomes.h"
#include "core/res/string_table.h"

namespace gimbal {

class CGimbalLink;
class Timers;
class View;

// A reply as the decoder read it, with where the pages show it.
struct DecodedCalibrationReply {
    CalibrationReply reply;
    const CalibrationCommand* layout = nullptr;   // the code's length and data fields
    const CalibrationCommand* command = nullptr;  // the row it answers; null for an unknown
                                                  // sub-command
    Page status_page = Page::Setting;             // where reply.status_string is shown
};

// Reads a verified frame as a calibration reply while tab `current_tab` is
// selected. Nothing for codes outside the command set and for frames whose
// length field does not cover every field of their code.
std::optional<DecodedCalibrationReply> DecodeCalibrationReply(const std::uint8_t* frame,
                                                              int current_tab);

// The text a reply puts in its page's status line, in `language`: the
// status string, or string 143 formatted with the versions. Empty when the
// reply shows no text.
std::string CalibrationStatusText(const CalibrationReply& reply, Language language);

class CalibrationProcedure {
  public:
    // The references must outlive the procedure; `language` and `listeners`
    // are read at each use.
    CalibrationProcedure(View& view, Timers& timers, CGimbalLink& link, const Language& language,
                         const std::vector<CoreListener*>& listeners);

    // A page button: builds the row's payload, prepares a timed request, and
    // hands the command to the main window.
    void Click(const CalibrationCommand& command);

    // Attitude page, template 108.
    void OnBnClickedInitGyro();
    void OnBnClickedCalibrAcc();
    void OnBnClickedReadAcc();
    void OnBnClickedResetPara();
    void OnBnClickedReadVer();
    void OnBnClickedSaveAll();
    // Joystick page, template 109.
    void OnBnClickedUp();
    void OnBnClickedDown();
    void OnBnClickedMiddle();
    void OnBnClickedLeft();
    void OnBnClickedRight();
    void OnBnClickedSave();

    // Message 2032: frames and writes the payload at send_buf[4..) if the
    // port is open; refuses with "请先打开串口!" otherwise.
    void OnSendCommand(std::uint8_t* send_buf, int payload_len);
    // A verified frame while tab `current_tab` (1 or 2) is selected.
    void OnCalibrationReply(const std::uint8_t* frame, int current_tab);
    // A tick of timer 3.
    void OnAttitudeTimer();
    // The device went away: a timed request that waits ends now, with the
    // buttons back and device_lost told to the listeners.
    void OnDeviceLost();

    // True while a timed request waits for its reply.
    bool waiting() const { return waiting_ != nullptr; }
    int pending_calibration() const { return m_pendingCalibration; }
    int wait_ticks() const { return m_waitTicks; }

  private:
    // Hands a page's SendBuf to the main window (message 2032, synchronous).
    void SendToMainWindow(std::uint8_t* send_buf, int write_index);
    void ClickButton(Page page, int id);
    void StartTimedRequest(const CalibrationCommand& command);
    void EndTimedRequest();
    template <typename F>
    void Notify(F&& f) {
        for (CoreListener* listener : listeners_) f(*listener);
    }

    View& view_;
    Timers& timers_;
    CGimbalLink& link_;
    const Language& language_;
    const std::vector<CoreListener*>& listeners_;

    // The attitude page's timed request.
    int m_pendingCalibration = 0;  // 0 none, 1 Init Gyro, 2 Calibr Acc; kept after the wait
    int m_waitTicks = 0;
    const CalibrationCommand* waiting_ = nullptr;  // the request timer 3 watches
};

}  // namespace gimbal
