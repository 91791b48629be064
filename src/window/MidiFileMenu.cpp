/*
 * Adds record, save, play-file and stop actions to a window menu and shows what is running in the
 * window title. The recorder is given each short message the MIDI output passes to its send tap.
 * The player hands each step of a read file to the shared performance, and its second callback
 * reaches the window through PostedCalls. The file and question dialogs are held as function
 * members. An unsaved take must be saved or discarded before recording again or closing, and at a
 * quiet end it goes to a recovery file that OfferRecovery reads back and deletes.
 */
#include "MidiFileMenu.h"

#include "MidiOut.h"
#include "PostedCalls.h"
#include "SharedPerformance.h"
#include "StandardMidiFileWriter.h"
#include "WholeFile.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QStandardPaths>
#include <QTimer>

#include <chrono>
#include <system_error>

namespace {

// How often the title's recording clock is redrawn while something runs.
constexpr std::chrono::milliseconds TitleRefresh{250};


// Builds the path from the name's UTF-16 text rather than a narrow encoding.
std::filesystem::path PathOf(const QString& name) { return std::filesystem::path(name.toStdU16String()); }

// Shows minutes and two-digit seconds: 125400 ms is 125 s, shown as 2:05.
QString Clock(std::chrono::milliseconds elapsed) {
    const long long seconds = elapsed.count() / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

MidiFileMenu::MidiFileMenu(QMainWindow& window, QMenu& menu, QAction* before, MidiOut& midi,
                           SharedPerformance& performance, Reporter report)
    : QObject(&window),
      window(window),
      midi(midi),
      performance(performance),
      report(std::move(report)),
      player(
          [this](std::span<const MidiFileEvent> step) {
              // One step among the keys', the pointer's and the song's: a
              // file's messages never land inside one of theirs.
              this->performance.Act([&](PerformanceState&, NoteOutput&) {
                  // Each message is sent with Report::Later, so a send failure is not shown while
                  // the performance step is running.
                  for (const MidiFileEvent& m : step)
                      this->midi.SendShortMessage(m.status, m.data1, m.data2, MidiOut::Report::Later);
              });
          },
          [this] { toWindow->Post([this] { UpdateState(); }); }) {
    toWindow = new PostedCalls(this);
    record = new QAction(QCoreApplication::translate("Form1", "录制"), &window);
    record->setObjectName(QStringLiteral("mnu_Record"));
    record->setCheckable(true);
    save = new QAction(QCoreApplication::translate("Form1", "保存演奏…"), &window);
    save->setObjectName(QStringLiteral("mnu_SavePerformance"));
    play = new QAction(QCoreApplication::translate("Form1", "播放 MIDI 文件…"), &window);
    play->setObjectName(QStringLiteral("mnu_PlayMidiFile"));
    stop = new QAction(QCoreApplication::translate("Form1", "停止"), &window);
    stop->setObjectName(QStringLiteral("mnu_Stop"));
    // UpdateState enables Stop only while the player is playing.
    stop->setEnabled(false);
    // The four actions go in just before the given action, in this order.
    menu.insertActions(before, {record, save, play, stop});

    connect(record, &QAction::triggered, this, [this](bool on) { ToggleRecording(on); });
    connect(save, &QAction::triggered, this, [this] { SavePerformance(); });
    connect(play, &QAction::triggered, this, [this] { PlayFile(); });
    connect(stop, &QAction::triggered, this, [this] { StopPlaying(); });

    // The timer runs only while UpdateState finds recording or playback, so the clock in the title
    // keeps moving without other events.
    titleTimer = new QTimer(this);
    titleTimer->setInterval(TitleRefresh);
    connect(titleTimer, &QTimer::timeout, this, [this] { UpdateState(); });

    dialogs.saveName = [this] {
        return QFileDialog::getSaveFileName(&this->window, QCoreApplication::translate("Form1", "保存演奏"), QDir::homePath(),
                                            QCoreApplication::translate("Form1", "MIDI 文件 (*.mid *.midi)"));
    };
    dialogs.openName = [this] {
        return QFileDialog::getOpenFileName(&this->window, QCoreApplication::translate("Form1", "播放 MIDI 文件"), QDir::homePath(),
                                            QCoreApplication::translate("Form1", "MIDI 文件 (*.mid *.midi *.kar);;所有文件 (*)"));
    };
    dialogs.askUnsaved = [this] {
        QMessageBox box(QMessageBox::Question, Title(), QCoreApplication::translate("Form1", "录制的演奏还没有保存。要保存吗？"),
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, &this->window);
        box.setDefaultButton(QMessageBox::Save);
        return static_cast<QMessageBox::StandardButton>(box.exec());
    };

    // Decided now: an end from outside may come when Qt can no longer be asked.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // With no writable data location recoveryPath stays empty, and both KeepForRecovery and
    // OfferRecovery then do nothing with files.
    if (!data.isEmpty()) recoveryPath = PathOf(data) / "recovered-performance.mid";

    // Each message the output passes to this tap is handed to the recorder; the destructor clears
    // the tap again.
    midi.SetSendTap([this](std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
        recorder.Sent(status, data1, data2);
    });
}

// Playback stops first so no more steps reach the output, then the tap is cleared so the output no
// longer calls into this object's recorder.
MidiFileMenu::~MidiFileMenu() {
    player.Stop();
    midi.SetSendTap({});
}

void MidiFileMenu::StopPlaying() {
    player.Stop();
    UpdateState();
}

void MidiFileMenu::ToggleRecording(bool on) {
    // Turning off only stops. Turning on first settles an unsaved take; if that fails, recording
    // stays off and UpdateState unchecks the action again.
    if (!on) {
        recorder.Stop();
    } else if (SettleUnsaved()) {
        recorder.Start();
    }
    UpdateState();
}

// An unsaved take is saved or discarded; false when the user cancels or
// the save fails (the take is then kept).
bool MidiFileMenu::SettleUnsaved() {
    if (!recorder.Unsaved()) return true;
    switch (dialogs.askUnsaved()) {
    // A cancelled or failed save answers false, so the take is kept and the caller does not go on.
    case QMessageBox::Save: return SavePerformance();
    case QMessageBox::Discard: recorder.Discard(); return true;
    default: return false;
    }
}

bool MidiFileMenu::SavePerformance() {
    // What is saved is the take as it stands: the recording ends here.
    recorder.Stop();
    // The title and the Record check are brought up to date before any dialog opens.
    UpdateState();
    const std::vector<MidiFileEvent> take = recorder.Take();
    if (take.empty()) {
        report(Title(), QCoreApplication::translate("Form1", "还没有录制的演奏。"));
        return false;
    }
    QString name = dialogs.saveName();
    if (name.isEmpty()) return false;
    const QString suffix = QFileInfo(name).suffix().toLower();
    // Any case of mid or midi is kept: song.MID stays as it is, while song.txt becomes
    // song.txt.mid.
    if (suffix != QLatin1String("mid") && suffix != QLatin1String("midi")) name += QLatin1String(".mid");
    // An empty optional means the write succeeded; otherwise it carries the error text shown
    // below.
    const std::optional<std::string> failure = WriteWholeFile(PathOf(name), StandardMidiFile(take));
    if (failure) {
        report(Title(), QCoreApplication::translate("Form1", "无法保存演奏到 %1：%2")
                                         .arg(QDir::toNativeSeparators(name), QString::fromLocal8Bit(failure->c_str())));
        return false;
    }
    // Only a written file clears the unsaved mark.
    recorder.MarkSaved();
    return true;
}

void MidiFileMenu::PlayFile() {
    const QString name = dialogs.openName();
    if (!name.isEmpty()) PlayFile(name);
}

void MidiFileMenu::PlayFile(const QString& name) {
    // The whole file is read and checked before the player is touched, so a bad file leaves any
    // current playback running.
    MidiFileContent content = ReadStandardMidiFile(PathOf(name));
    if (content.problem != MidiFileProblem::None) {
        report(Title(), QCoreApplication::translate("Form1", "无法播放 MIDI 文件 %1：%2").arg(QDir::toNativeSeparators(name), ProblemText(content)));
        return;
    }
    player.Play(std::move(content.events));
    UpdateState();
}

// CannotOpen passes on the system's own text, and None gives the empty string.
QString MidiFileMenu::ProblemText(const MidiFileContent& content) const {
    switch (content.problem) {
    case MidiFileProblem::CannotOpen: return QString::fromLocal8Bit(content.systemText.c_str());
    case MidiFileProblem::TooLarge: return QCoreApplication::translate("Form1", "文件大于 16 MB");
    case MidiFileProblem::NotMidi: return QCoreApplication::translate("Form1", "不是 MIDI 文件");
    case MidiFileProblem::Truncated: return QCoreApplication::translate("Form1", "文件不完整");
    case MidiFileProblem::BadChunk: return QCoreApplication::translate("Form1", "文件的块长度不对");
    case MidiFileProblem::Format: return QCoreApplication::translate("Form1", "只能播放格式 0 和 1 的文件");
    case MidiFileProblem::Division: return QCoreApplication::translate("Form1", "文件的时间单位无效");
    case MidiFileProblem::BadEvent: return QCoreApplication::translate("Form1", "文件含有无效的事件");
    case MidiFileProblem::ZeroTempo: return QCoreApplication::translate("Form1", "文件的速度为 0");
    case MidiFileProblem::TooManyEvents: return QCoreApplication::translate("Form1", "文件的事件多于 2000000 个");
    case MidiFileProblem::TooLong: return QCoreApplication::translate("Form1", "文件长于 24 小时");
    case MidiFileProblem::None: break;
    }
    return {};
}

bool MidiFileMenu::MayClose() {
    // After KeepForRecovery the take is already written or given up, so the user is not asked
    // again.
    if (endedQuietly) return true;
    // The take goes on while the box is up; it stops once the user has chosen.
    if (!SettleUnsaved()) return false;
    // Stopped only after the choice, so a cancelled close leaves recording running.
    recorder.Stop();
    StopPlaying();
    return true;
}

void MidiFileMenu::KeepForRecovery() {
    // Set first, so a later MayClose lets the window close without a box.
    endedQuietly = true;
    player.Stop();
    recorder.Stop();
    if (!recorder.Unsaved() || recoveryPath.empty()) return;
    std::error_code ignored;
    std::filesystem::create_directories(recoveryPath.parent_path(), ignored);
    // Only a recovery file that was written marks the take saved; if the write fails, the take
    // stays unsaved.
    if (!WriteWholeFile(recoveryPath, StandardMidiFile(recorder.Take()))) recorder.MarkSaved();
}

void MidiFileMenu::OfferRecovery() {
    std::error_code error;
    if (recoveryPath.empty() || !std::filesystem::exists(recoveryPath, error)) return;
    MidiFileContent content = ReadStandardMidiFile(recoveryPath);
    // Removed before its content is checked, so a broken or empty file is dropped rather than
    // tried again on each start.
    std::filesystem::remove(recoveryPath, error);
    if (content.problem != MidiFileProblem::None || content.events.empty()) return;
    recorder.Restore(std::move(content.events));
    report(Title(), QCoreApplication::translate("Form1", "上次结束时未保存的演奏已恢复，可用“保存演奏…”保存。"));
}

// The boxes keep the window's own title, without the state shown in it.
QString MidiFileMenu::Title() const { return baseTitle.isEmpty() ? window.windowTitle() : baseTitle; }

void MidiFileMenu::UpdateState() {
    const bool recording = recorder.Recording();
    const bool playing = player.Playing();
    record->setChecked(recording);
    stop->setEnabled(playing);
    QStringList states;
    // With both running the title reads, for example, "title - 录制中 1:05, 播放 MIDI 文件中".
    if (recording) states << QCoreApplication::translate("Form1", "录制中 %1").arg(Clock(recorder.Elapsed()));
    if (playing) states << QCoreApplication::translate("Form1", "播放 MIDI 文件中");
    if (states.isEmpty()) {
        titleTimer->stop();
        // The saved title is put back and forgotten, so the next state captures whatever title the
        // window has by then.
        if (!baseTitle.isEmpty()) window.setWindowTitle(baseTitle);
        baseTitle.clear();
        return;
    }
    // The title is captured only when the first state begins, so repeated calls do not pile up
    // suffixes.
    if (baseTitle.isEmpty()) baseTitle = window.windowTitle();
    window.setWindowTitle(baseTitle + QStringLiteral(" - ") + states.join(QStringLiteral(", ")));
    // Skipped while active, since restarting on each call would keep pushing the next tick back.
    if (!titleTimer->isActive()) titleTimer->start();
}
