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
#include <QDateTime>
#include <QFileInfo>
#include <QLockFile>
#include <QMainWindow>
#include <QMenu>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <system_error>

namespace {

constexpr std::chrono::milliseconds TitleRefresh{250};
// How far behind the playing the journal may be when the program is killed.
constexpr std::chrono::milliseconds JournalInterval{500};

constexpr std::uint8_t ControlChange = 0xB0;
constexpr std::uint8_t ProgramChange = 0xC0;

const std::string RecoveryStem = "recovered-performance";
const std::string JournalStem = "take-";
const std::string JournalExtension = ".journal";

// Set on a thread while it sends a file's messages: what the send tap hears
// then is the file's, not the keys' instrument.
thread_local bool sendingFile = false;

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}


std::filesystem::path PathOf(const QString& name) { return std::filesystem::path(name.toStdU16String()); }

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
                  sendingFile = true;
                  for (const MidiFileEvent& m : step)
                      this->midi.SendShortMessage(m.status, m.data1, m.data2, MidiOut::Report::Later);
                  sendingFile = false;
              });
          },
          [this] { toWindow->Post([this] { UpdateState(); }); },
          [this] {
              const unsigned both = keysInstrument;
              return MidiFilePlayer::Instrument{static_cast<std::uint8_t>(both >> 8), static_cast<std::uint8_t>(both & 0x7F)};
          }) {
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
    stop->setEnabled(false);
    menu.insertActions(before, {record, save, play, stop});

    connect(record, &QAction::triggered, this, [this](bool on) { ToggleRecording(on); });
    connect(save, &QAction::triggered, this, [this] { SavePerformance(); });
    connect(play, &QAction::triggered, this, [this] { PlayFile(); });
    connect(stop, &QAction::triggered, this, [this] { StopPlaying(); });

    titleTimer = new QTimer(this);
    titleTimer->setInterval(TitleRefresh);
    connect(titleTimer, &QTimer::timeout, this, [this] { UpdateState(); });

    // The dialog does not ask about an existing file: ".mid" may still be
    // added to the name, and the question is asked of the final one.
    dialogs.saveName = [this] {
        return QFileDialog::getSaveFileName(&this->window, QCoreApplication::translate("Form1", "保存演奏"), QDir::homePath(),
                                            QCoreApplication::translate("Form1", "MIDI 文件 (*.mid *.midi)"), nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    };
    dialogs.askReplace = [this](const QString& name) {
        QMessageBox box(QMessageBox::Question, Title(),
                        QCoreApplication::translate("Form1", "%1 已存在。要替换它吗？").arg(QDir::toNativeSeparators(name)),
                        QMessageBox::Yes | QMessageBox::No, &this->window);
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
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
    // The names of this run's files are its own, so that two copies of the
    // program never write over each other's take.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!data.isEmpty()) {
        recoveryFolder = PathOf(data);
        const std::string tag = QString::number(QRandomGenerator::global()->generate64(), 16).toStdString();
        recoveryPath = recoveryFolder / (RecoveryStem + "-" + tag + ".mid");
        journalPath = recoveryFolder / (JournalStem + tag + JournalExtension);
    }
    journalTimer = new QTimer(this);
    journalTimer->setInterval(JournalInterval);
    connect(journalTimer, &QTimer::timeout, this, [this] { KeepJournal(); });
    journalTimer->start();

    recorder.SetLimitReached([this] {
        toWindow->Post([this] { TellLimitReached(); });
    });
    midi.SetSendTap([this](std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
        recorder.Sent(status, data1, data2);
        // What the window itself sends on channel 0 is the keys' instrument.
        if (sendingFile || (status & 0x0F) != 0) return;
        if ((status & 0xF0) == ProgramChange) keysInstrument = (keysInstrument & 0xFF00u) | data1;
        if ((status & 0xF0) == ControlChange && data1 == 0) keysInstrument = (keysInstrument & 0x00FFu) | (data2 << 8);
    });
}

// A take neither saved nor discarded keeps its journal: the next start
// offers it.
MidiFileMenu::~MidiFileMenu() {
    player.Stop();
    midi.SetSendTap({});
    if (!recorder.Unsaved()) journal.Remove();
}

void MidiFileMenu::StopPlaying() {
    player.Stop();
    UpdateState();
}

void MidiFileMenu::ToggleRecording(bool on) {
    if (endedQuietly) return;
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
    const QMessageBox::StandardButton answer = dialogs.askUnsaved();
    // The program ended while the box was up: nothing more is done.
    if (endedQuietly) return false;
    switch (answer) {
    case QMessageBox::Save: return SavePerformance();
    case QMessageBox::Discard: recorder.Discard(); return true;
    default: return false;
    }
}

bool MidiFileMenu::SavePerformance() {
    // What is saved is the take as it stands: the recording ends here.
    recorder.Stop();
    UpdateState();
    if (recorder.Messages().Count() == 0) {
        report(Title(), QCoreApplication::translate("Form1", "还没有录制的演奏。"));
        return false;
    }
    QString name = dialogs.saveName();
    if (name.isEmpty()) return false;
    // The name is final before anyone is asked about the file it names.
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix != QLatin1String("mid") && suffix != QLatin1String("midi")) name += QLatin1String(".mid");
    if (QFileInfo::exists(name) && !dialogs.askReplace(name)) return false;
    // Read where it lies: the sends go on meanwhile and only add after it.
    const std::optional<std::string> failure = WriteWholeFile(PathOf(name), StandardMidiFile(recorder.Messages()));
    if (failure) {
        report(Title(), QCoreApplication::translate("Form1", "无法保存演奏到 %1：%2")
                                         .arg(QDir::toNativeSeparators(name), QString::fromLocal8Bit(failure->c_str())));
        return false;
    }
    recorder.MarkSaved();
    KeepJournal();
    return true;
}

void MidiFileMenu::PlayFile() {
    if (endedQuietly) return;
    const QString name = dialogs.openName();
    if (!name.isEmpty()) PlayFile(name);
}

void MidiFileMenu::PlayFile(const QString& name) {
    if (endedQuietly) return;
    MidiFileContent content = ReadStandardMidiFile(PathOf(name));
    if (content.problem != MidiFileProblem::None) {
        report(Title(), QCoreApplication::translate("Form1", "无法播放 MIDI 文件 %1：%2").arg(QDir::toNativeSeparators(name), ProblemText(content)));
        return;
    }
    player.Play(std::move(content.events));
    UpdateState();
}

QString MidiFileMenu::ProblemText(const MidiFileContent& content) const {
    switch (content.problem) {
    case MidiFileProblem::CannotOpen: return QString::fromLocal8Bit(content.systemText.c_str());
    case MidiFileProblem::TooLarge: return QCoreApplication::translate("Form1", "文件大于 24 MB");
    case MidiFileProblem::NotMidi: return QCoreApplication::translate("Form1", "不是 MIDI 文件");
    case MidiFileProblem::Truncated: return QCoreApplication::translate("Form1", "文件不完整");
    case MidiFileProblem::BadChunk: return QCoreApplication::translate("Form1", "文件的块长度不对");
    case MidiFileProblem::Format: return QCoreApplication::translate("Form1", "只能播放格式 0 和 1 的文件");
    case MidiFileProblem::Division: return QCoreApplication::translate("Form1", "文件的时间单位无效");
    case MidiFileProblem::BadEvent: return QCoreApplication::translate("Form1", "文件含有无效的事件");
    case MidiFileProblem::ZeroTempo: return QCoreApplication::translate("Form1", "文件的速度为 0");
    case MidiFileProblem::TooManyEvents: return QCoreApplication::translate("Form1", "文件的事件多于 3000000 个");
    case MidiFileProblem::TooLong: return QCoreApplication::translate("Form1", "文件长于 24 小时");
    case MidiFileProblem::None: break;
    }
    return {};
}

bool MidiFileMenu::MayClose() {
    if (endedQuietly) return true;
    // The take goes on while the box is up; it stops once the user has chosen.
    if (!SettleUnsaved()) return false;
    recorder.Stop();
    StopPlaying();
    return true;
}

void MidiFileMenu::KeepForRecovery() {
    endedQuietly = true;
    journalTimer->stop();
    player.Stop();
    recorder.Stop();
    if (!recorder.Unsaved() || recoveryPath.empty()) return;
    std::error_code ignored;
    std::filesystem::create_directories(recoveryFolder, ignored);
    if (!WriteWholeFile(recoveryPath, StandardMidiFile(recorder.Messages()))) {
        recorder.MarkSaved();
        journal.Remove();
        return;
    }
    // The file could not be written: the journal still holds the take.
    journal.CatchUp(recorder.Messages());
}

// Writes down what the take gained since the last time, in this run's
// journal; a take begun again starts it afresh, a take with nothing unsaved
// has none.
void MidiFileMenu::KeepJournal() {
    if (journalPath.empty()) return;
    if (!recorder.Unsaved()) {
        journal.Remove();
        journalLock.reset();
        return;
    }
    const unsigned generation = recorder.Generation();
    if (!journal.IsOpen() || generation != journalGeneration) {
        std::error_code ignored;
        std::filesystem::create_directories(recoveryFolder, ignored);
        if (!journalLock) {
            // Held while this run lives: the next start leaves a journal
            // alone whose program still runs.
            journalLock = std::make_unique<QLockFile>(LockOf(journalPath));
            journalLock->setStaleLockTime(0);
            if (!journalLock->tryLock(0)) {
                journalLock.reset();
                return;
            }
        }
        if (!journal.Open(journalPath)) return;
        journalGeneration = generation;
    }
    journal.CatchUp(recorder.Messages());
}

QString MidiFileMenu::LockOf(const std::filesystem::path& journalFile) {
    std::filesystem::path lock = journalFile;
    lock.replace_extension(".lock");
    return QString::fromStdU16String(lock.u16string());
}

// Takes the last runs left behind: recovery files written at their end, and
// the journals of runs that crashed or were killed. The oldest readable one
// becomes the unsaved take; its file goes only once the take is in this
// run's journal and the box has said so. Files that cannot be read are
// moved aside, one box each; the rest wait for the next start.
void MidiFileMenu::OfferRecovery() {
    std::error_code error;
    if (recoveryFolder.empty() || !std::filesystem::is_directory(recoveryFolder, error)) return;
    struct Left {
        std::filesystem::path path;
        std::filesystem::file_time_type time;
        std::unique_ptr<QLockFile> lock;
    };
    std::vector<Left> left;
    for (const auto& entry : std::filesystem::directory_iterator(recoveryFolder, error)) {
        const std::string name = entry.path().filename().string();
        if (entry.path() == journalPath || name.find("unreadable") != std::string::npos) continue;
        const bool recovery = StartsWith(name, RecoveryStem) && EndsWith(name, ".mid");
        const bool journalFile = StartsWith(name, JournalStem) && EndsWith(name, JournalExtension);
        if (!recovery && !journalFile) continue;
        Left file{entry.path(), entry.last_write_time(error), nullptr};
        if (journalFile) {
            file.lock = std::make_unique<QLockFile>(LockOf(entry.path()));
            file.lock->setStaleLockTime(0);
            if (!file.lock->tryLock(0)) continue; // its program still runs
        }
        left.push_back(std::move(file));
    }
    std::sort(left.begin(), left.end(), [](const Left& a, const Left& b) { return a.time < b.time; });
    bool offered = false;
    for (Left& file : left) {
        std::optional<std::vector<MidiFileEvent>> messages;
        if (file.lock) {
            messages = ReadTakeJournal(file.path);
        } else {
            MidiFileContent content = ReadStandardMidiFile(file.path);
            if (content.problem == MidiFileProblem::None) messages = std::move(content.events);
        }
        if (messages && messages->empty()) {
            std::filesystem::remove(file.path, error);
            continue;
        }
        if (!messages || messages->size() > midi_file_limits::MaxTakeMessages) {
            MoveAside(file.path);
            continue;
        }
        if (offered) continue;
        recorder.Restore(*messages);
        KeepJournal();
        offered = true;
        report(Title(), QCoreApplication::translate("Form1", "上次结束时未保存的演奏已恢复，可用“保存演奏…”保存。"));
        // Gone only once this run's journal holds the take.
        if (journal.IsOpen() && journal.Written() == messages->size()) std::filesystem::remove(file.path, error);
    }
}

// Keeps a file that cannot be offered under a name with the time, and says where.
void MidiFileMenu::MoveAside(const std::filesystem::path& path) {
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    std::filesystem::path aside = path.parent_path() /
                                  (path.stem().u16string() + u"-unreadable-" + time.toStdU16String() + path.extension().u16string());
    std::error_code error;
    std::filesystem::rename(path, aside, error);
    if (error) aside = path;
    report(Title(), QCoreApplication::translate("Form1", "上次结束时留下的演奏无法读取，已保留为 %1。")
                        .arg(QDir::toNativeSeparators(QString::fromStdU16String(aside.u16string()))));
}

void MidiFileMenu::TellLimitReached() {
    if (endedQuietly) return;
    UpdateState();
    KeepJournal();
    report(Title(), QCoreApplication::translate("Form1", "录制已达到上限（%1 条消息或 24 小时），已停止；录下的演奏都保留着。")
                        .arg(midi_file_limits::MaxTakeMessages));
}

// The boxes keep the window's own title, without the state shown in it.
QString MidiFileMenu::Title() const { return baseTitle.isEmpty() ? window.windowTitle() : baseTitle; }

void MidiFileMenu::UpdateState() {
    const bool recording = recorder.Recording();
    const bool playing = player.Playing();
    record->setChecked(recording);
    stop->setEnabled(playing);
    QStringList states;
    if (recording) states << QCoreApplication::translate("Form1", "录制中 %1").arg(Clock(recorder.Elapsed()));
    if (playing) states << QCoreApplication::translate("Form1", "播放 MIDI 文件中");
    if (states.isEmpty()) {
        titleTimer->stop();
        if (!baseTitle.isEmpty()) window.setWindowTitle(baseTitle);
        baseTitle.clear();
        return;
    }
    if (baseTitle.isEmpty()) baseTitle = window.windowTitle();
    window.setWindowTitle(baseTitle + QStringLiteral(" - ") + states.join(QStringLiteral(", ")));
    if (!titleTimer->isActive()) titleTimer->start();
}
