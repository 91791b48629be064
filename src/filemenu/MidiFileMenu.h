#pragma once

#include "MidiFilePlayer.h"
#include "MidiFileReader.h"
#include "Recorder.h"
#include "TakeJournal.h"

#include <QMessageBox>
#include <QObject>
#include <QString>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>

class MidiOut;
class PostedCalls;
class QAction;
class QLockFile;
class QMainWindow;
class QMenu;
class QTimer;
class SharedPerformance;

// The File menu's recording and MIDI file items: 录制, 保存演奏…, 播放 MIDI
// 文件…, 停止. Records what MidiOut sends, saves it, plays files through the
// same output under the striking lock, and shows the state in the title.
class MidiFileMenu : public QObject {
public:
    using Reporter = std::function<void(const QString& title, const QString& text)>;
    // The dialogs, replaceable by tests. An empty name means cancelled.
    struct Dialogs {
        std::function<QString()> saveName;
        std::function<QString()> openName;
        // Save, Discard or Cancel.
        std::function<QMessageBox::StandardButton()> askUnsaved;
        // Whether the existing file of this name may be replaced.
        std::function<bool(const QString& name)> askReplace;
    };

    MidiFileMenu(QMainWindow& window, QMenu& menu, QAction* before, MidiOut& midi, SharedPerformance& performance,
                 Reporter report);
    ~MidiFileMenu() override;

    Dialogs& DialogsUsed() { return dialogs; }
    Recorder& Recording() { return recorder; }
    bool PlayingFile() const { return player.Playing(); }
    QAction* RecordAction() const { return record; }
    QAction* SaveAction() const { return save; }
    QAction* PlayAction() const { return play; }
    QAction* StopAction() const { return stop; }

    // Ends the file that plays and releases its notes (Stop, Power, closing,
    // another device, the song's Play button).
    void StopPlaying();
    // Asked by the window's close: whether it may close (an unsaved
    // recording is saved or discarded first, or the close is cancelled).
    bool MayClose();
    // The end from outside: stops the file and the recording with no box and
    // no Qt call (the display may be gone); an unsaved recording goes to the
    // recovery file.
    void KeepForRecovery();
    // At start-up: a recording a last run left behind (at its end, or in its
    // journal when it crashed) becomes the unsaved recording again, with one
    // box saying so.
    void OfferRecovery();
    std::filesystem::path RecoveryPath() const { return recoveryPath; }
    std::filesystem::path JournalPath() const { return journalPath; }
    // Brings the journal of an unsaved take up to date (also every 500 ms).
    void KeepJournal();

    // The menu items' handlers.
    void ToggleRecording(bool on);
    bool SavePerformance();
    void PlayFile();
    void PlayFile(const QString& name);

private:
    bool SettleUnsaved();
    void UpdateState();
    QString Title() const;
    QString ProblemText(const MidiFileContent& content) const;
    void MoveAside(const std::filesystem::path& path);
    void TellLimitReached();
    static QString LockOf(const std::filesystem::path& journalFile);

    QMainWindow& window;
    MidiOut& midi;
    SharedPerformance& performance;
    Reporter report;
    Dialogs dialogs;
    Recorder recorder;
    // The bank (high byte) and program the window last sent on channel 0.
    std::atomic<unsigned> keysInstrument = 0;
    MidiFilePlayer player;
    QAction* record = nullptr;
    QAction* save = nullptr;
    QAction* play = nullptr;
    QAction* stop = nullptr;
    QTimer* titleTimer = nullptr;
    PostedCalls* toWindow = nullptr; // the player's end, handed to the window's thread
    QString baseTitle;
    std::filesystem::path recoveryFolder;
    std::filesystem::path recoveryPath;
    std::filesystem::path journalPath;
    TakeJournal journal;
    std::unique_ptr<QLockFile> journalLock;
    unsigned journalGeneration = 0;
    QTimer* journalTimer = nullptr;
    bool endedQuietly = false;
};
