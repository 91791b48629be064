#pragma once

#include "KeyboardPlay.h"
#include "MidiNoteOutput.h"
#include "MidiOut.h"
#include "SharedPerformance.h"
#include "SongClock.h"
#include "SongPlayer.h"

#include <QMainWindow>
#include <QString>

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>

class DeviceCombo;
class MidiFileMenu;
class MidiInputMenu;
class KeyPreview;
class MuteStrip;
class PianoKeyboard;
class PostedCalls;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QScrollBar;
class QTimer;

// Shows a problem to the user and returns once it has been acknowledged.
using MessageReporter = std::function<void(const QString& title, const QString& text)>;

// A modal message box with one OK button.
void ShowModalMessage(const QString& title, const QString& text);

// The program's only window: the on-screen keyboard, the mute strip, the
// device, instrument, layout and range lists, the transpose and volume
// sliders, the play and power buttons. Showing it the first time runs the
// start-up, once the window is on screen, so that its messages appear over it.
class Form1 : public QMainWindow, private SongHost {
    Q_OBJECT
public:
    Form1(MidiPlatform& platform, std::filesystem::path applicationDirectory,
          MessageReporter report = ShowModalMessage, QWidget* parent = nullptr);
    ~Form1() override;

    // Selecting a list entry or setting a slider from the program has the
    // same effect as the user's own choice.
    void SelectDeviceEntry(int index) override;
    void SelectInstrumentEntry(int index) override;
    void SetTransposeSlider(int value) override;

    // Releases every sounding note and closes the device, showing no box:
    // for an end of the program that no longer waits for the user.
    void ReleaseDeviceQuietly();

    PerformanceState Performance() const { return performance.Snapshot(); }
    // The song's clock, Timer2: steps on a thread of its own.
    SongClock& SongTimer() { return Timer2; }
    const KeyMap& Keys() const { return keyMap; }
    bool StartUpDone() const { return startUpDone; }
    // The File menu's recording and MIDI file items.
    MidiFileMenu& Files() { return *files; }
    // The MIDI 输入 menu and the inputs it turns on.
    MidiInputMenu& Inputs() { return *inputMenu; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildElements();
    void BuildKeyboardArea(QWidget* client);
    void NameElements();
    void ConnectHandlers();
    void StartUp();
    void LoadInstrumentNames();
    void ReportProblems(const std::vector<std::string>& problems);
    void ReportMidiError(const QString& text);

    void RefreshDeviceList();
    void OnDeviceChosen(int index);
    void OnInstrumentChosen(int index);
    void OnTransposeChanged(int value);
    void OnVelocityChanged(int value);
    void OnButtonPoll();
    void OnCharacterTyped(int code);
    void StartSong();

    void SetPlayButtonEnabled(bool enabled) override;
    void SetSongClockEnabled(bool enabled) override;

    std::filesystem::path applicationDirectory;
    MessageReporter report;
    MidiOut midi;
    MidiNoteOutput notes{midi};
    SharedPerformance performance{notes};
    KeyMap keyMap{};
    SongPlayer songPlayer{performance, *this};
    SongClock Timer2;
    std::unique_ptr<MidiFileMenu> files;
    std::unique_ptr<MidiInputMenu> inputMenu;

    QLabel* Label3 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command1 = nullptr;
    QFrame* Frame1 = nullptr;
    std::array<QLabel*, 2> Label4{};
    DeviceCombo* ComDevies = nullptr;
    QComboBox* ComSounds = nullptr;
    QFrame* Frame2 = nullptr;
    QLabel* Label7 = nullptr;
    QScrollBar* HScroll1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label5 = nullptr;
    QScrollBar* HScroll2 = nullptr;
    MuteStrip* Label1 = nullptr;
    QFrame* Line1 = nullptr;
    QFrame* Line2 = nullptr;
    QFrame* Line3 = nullptr;
    QComboBox* Combo2 = nullptr;
    QComboBox* Combo1 = nullptr;
    PianoKeyboard* Picture1 = nullptr;
    QTimer* Timer1 = nullptr;
    QMenu* mnu_File = nullptr;
    QAction* mnu_Close = nullptr;
    KeyPreview* keyPreview = nullptr;
    // What the clock's thread hands to the window's.
    PostedCalls* toWindow = nullptr;
    // The program is ending: no MIDI failure is shown any more, and no device,
    // instrument or clock starts.
    std::atomic<bool> quiet{false};
    bool startUpQueued = false;
    bool startUpDone = false;
};
