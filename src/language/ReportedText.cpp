#include "ReportedText.h"

#include "Verbatim.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <array>

namespace {

// The phrases of the reports, longest first where one holds another, so that
// the longer one is replaced whole. Punctuation comes last.
constexpr std::array Phrases{
    // The MIDI results, as the window's device box shows them.
    QT_TRANSLATE_NOOP("ReportedText", "没有错误。"),
    QT_TRANSLATE_NOOP("ReportedText", "发生了未指定的错误。"),
    QT_TRANSLATE_NOOP("ReportedText", "指定的设备标识符超出范围或设备不可用。"),
    QT_TRANSLATE_NOOP("ReportedText", "指定的设备已被占用。"),
    QT_TRANSLATE_NOOP("ReportedText", "指定的设备句柄无效。"),
    QT_TRANSLATE_NOOP("ReportedText", "设备的驱动程序不可用。"),
    QT_TRANSLATE_NOOP("ReportedText", "无法分配或锁定内存。"),
    QT_TRANSLATE_NOOP("ReportedText", "传递给系统函数的参数无效。"),
    QT_TRANSLATE_NOOP("ReportedText", "未知错误（代码 "),
    QT_TRANSLATE_NOOP("ReportedText", "系统没有此代码的说明。"),
    QT_TRANSLATE_NOOP("ReportedText", "MIDI 错误，代码 "),
    // The built-in synthesizer and its sound output.
    QT_TRANSLATE_NOOP("ReportedText", "无法打开任何音频输出（已尝试："),
    QT_TRANSLATE_NOOP("ReportedText", "没有可尝试的音频驱动"),
    QT_TRANSLATE_NOOP("ReportedText", "FluidSynth 不支持此驱动"),
    QT_TRANSLATE_NOOP("ReportedText", "无法设置音频参数"),
    QT_TRANSLATE_NOOP("ReportedText", "驱动无法打开"),
    QT_TRANSLATE_NOOP("ReportedText", "音频输出已断开"),
    QT_TRANSLATE_NOOP("ReportedText", "PulseAudio：无法创建主循环"),
    QT_TRANSLATE_NOOP("ReportedText", "PulseAudio：无法创建连接"),
    QT_TRANSLATE_NOOP("ReportedText", "与 PulseAudio 声音服务器的连接已断开（"),
    QT_TRANSLATE_NOOP("ReportedText", "与 PipeWire 声音服务器的连接已断开（"),
    QT_TRANSLATE_NOOP("ReportedText", "PipeWire：无法创建主循环"),
    QT_TRANSLATE_NOOP("ReportedText", "PipeWire：无法创建上下文"),
    QT_TRANSLATE_NOOP("ReportedText", "PipeWire：无法创建音频流"),
    QT_TRANSLATE_NOOP("ReportedText", "PipeWire：无法连接音频流"),
    QT_TRANSLATE_NOOP("ReportedText", "PULSE_SERVER 指定了 PulseAudio 服务器"),
    QT_TRANSLATE_NOOP("ReportedText", "服务器无应答"),
    QT_TRANSLATE_NOOP("ReportedText", "音频流未就绪"),
    QT_TRANSLATE_NOOP("ReportedText", "流已断开"),
    QT_TRANSLATE_NOOP("ReportedText", "原因不明"),
    QT_TRANSLATE_NOOP("ReportedText", "找不到 General MIDI 音色库（SoundFont），内置合成器无法发声。\n已查找："),
    QT_TRANSLATE_NOOP("ReportedText", "\n请安装 Debian 软件包 timgm6mb-soundfont 或 fluid-soundfont-gm"
                                      "（apt install timgm6mb-soundfont），或把一个 GM 音色库命名为 default.sf2 放在程序旁边。"),
    QT_TRANSLATE_NOOP("ReportedText", "不是 SoundFont 2 音色库："),
    QT_TRANSLATE_NOOP("ReportedText", "加载音色库 "),
    QT_TRANSLATE_NOOP("ReportedText", " 失败"),
    // The built-in synthesizer's sound output and soundfont on Windows.
    QT_TRANSLATE_NOOP("ReportedText", "请重新安装本程序（它带有 TimGM6mb.sf2），或把一个 GM 音色库命名为 default.sf2 放在程序旁边。"),
    QT_TRANSLATE_NOOP("ReportedText", "无法打开音频输出（WASAPI）："),
    QT_TRANSLATE_NOOP("ReportedText", "没有可用的音频输出设备："),
    QT_TRANSLATE_NOOP("ReportedText", "音频设备错误 "),
    // MIDI ports: ALSA and JACK.
    QT_TRANSLATE_NOOP("ReportedText", "ALSA 端口所属的程序或设备已退出："),
    QT_TRANSLATE_NOOP("ReportedText", "ALSA 端口已消失："),
    QT_TRANSLATE_NOOP("ReportedText", "无法识别 ALSA 端口地址："),
    QT_TRANSLATE_NOOP("ReportedText", "无法打开 ALSA 音序器："),
    QT_TRANSLATE_NOOP("ReportedText", "无法创建 ALSA 监视端口："),
    QT_TRANSLATE_NOOP("ReportedText", "无法订阅 ALSA 音序器通告："),
    QT_TRANSLATE_NOOP("ReportedText", "无法访问 /dev/snd/seq"),
    QT_TRANSLATE_NOOP("ReportedText", "无法连接到 JACK 端口："),
    QT_TRANSLATE_NOOP("ReportedText", "无法启动 JACK 端口监视"),
    QT_TRANSLATE_NOOP("ReportedText", "JACK 服务器未运行"),
    QT_TRANSLATE_NOOP("ReportedText", "JACK 服务器已停止"),
    QT_TRANSLATE_NOOP("ReportedText", "JACK 端口不存在："),
    QT_TRANSLATE_NOOP("ReportedText", "JACK 端口已消失："),
    QT_TRANSLATE_NOOP("ReportedText", "端口已不存在："),
    QT_TRANSLATE_NOOP("ReportedText", "RtMidi 不支持 "),
    QT_TRANSLATE_NOOP("ReportedText", " 不在设备列表中（共 "),
    QT_TRANSLATE_NOOP("ReportedText", " 个端口）"),
    QT_TRANSLATE_NOOP("ReportedText", "短消息 "),
    QT_TRANSLATE_NOOP("ReportedText", "设备 "),
    QT_TRANSLATE_NOOP("ReportedText", "无法载入 "),
    QT_TRANSLATE_NOOP("ReportedText", " 中没有 "),
    // The data files.
    QT_TRANSLATE_NOOP("ReportedText", "找不到乐曲文件 "),
    QT_TRANSLATE_NOOP("ReportedText", "无法打开乐曲文件 "),
    QT_TRANSLATE_NOOP("ReportedText", "找不到键位文件 "),
    QT_TRANSLATE_NOOP("ReportedText", "无法读取键位文件 "),
    QT_TRANSLATE_NOOP("ReportedText", "键位文件 "),
    QT_TRANSLATE_NOOP("ReportedText", "为空，不是整数，该键不发音"),
    QT_TRANSLATE_NOOP("ReportedText", "不是整数，该键不发音"),
    QT_TRANSLATE_NOOP("ReportedText", "超出 0～64 的范围，该键不发音"),
    QT_TRANSLATE_NOOP("ReportedText", " 个数值，至少需要 "),
    QT_TRANSLATE_NOOP("ReportedText", " 只有 "),
    QT_TRANSLATE_NOOP("ReportedText", " 个"),
    QT_TRANSLATE_NOOP("ReportedText", " 项"),
    QT_TRANSLATE_NOOP("ReportedText", "第 "),
    // Punctuation between the pieces.
    QT_TRANSLATE_NOOP("ReportedText", "）。"),
    QT_TRANSLATE_NOOP("ReportedText", "。"),
    QT_TRANSLATE_NOOP("ReportedText", "："),
    QT_TRANSLATE_NOOP("ReportedText", "（"),
    QT_TRANSLATE_NOOP("ReportedText", "）"),
    QT_TRANSLATE_NOOP("ReportedText", "、"),
    QT_TRANSLATE_NOOP("ReportedText", "“"),
    QT_TRANSLATE_NOOP("ReportedText", "”"),
};

// Texts of the lists the program fills itself, translated whole: the
// built-in synthesizer's name in the device list and the computer keys'
// ranges.
constexpr std::array ListTexts{
    QT_TRANSLATE_NOOP("ListText", "内置 GM 合成器"),
    QT_TRANSLATE_NOOP("ListText", "             低音都1～高音咪3"),
    QT_TRANSLATE_NOOP("ListText", "             低音锐2～高音发4"),
    QT_TRANSLATE_NOOP("ListText", "             低音咪3～高音搜5"),
    QT_TRANSLATE_NOOP("ListText", "             低音发4～高音啦6"),
    QT_TRANSLATE_NOOP("ListText", "             低音搜5～高音西7"),
    QT_TRANSLATE_NOOP("ListText", "             低音啦6～特高都1"),
};

} // namespace

QString ListText(const std::string& text) {
    for (const char* known : ListTexts) {
        if (text == known) return QCoreApplication::translate("ListText", known);
    }
    return QString::fromStdString(text);
}

namespace {

// The program's own words of a report, between the marked parts: each phrase
// replaced by its translation. A phrase that ended a sentence leaves a blank
// at the end of its line (at the report's end only when nothing follows).
QString TranslatePhrases(const QString& words, bool last) {
    QString result = words;
    for (const char* phrase : Phrases) {
        const QString source = QString::fromUtf8(phrase);
        const QString translation = QCoreApplication::translate("ReportedText", phrase);
        if (translation != source) result.replace(source, translation);
    }
    if (result != words) {
        static const QRegularExpression beforeLineEnd(QStringLiteral(" +(?=\\n)"));
        static const QRegularExpression atEnd(QStringLiteral(" +$"));
        result.replace(beforeLineEnd, QString());
        if (last) result.replace(atEnd, QString());
    }
    return result;
}

} // namespace

// Only the words outside the marks are translated; what is marked (Verbatim)
// is kept as it is, also a mark inside a mark, and the marks are taken out.
QString ReportedText(const QString& text) {
    const QString start = QString::fromUtf8(VerbatimStart.data(), static_cast<qsizetype>(VerbatimStart.size()));
    const QString end = QString::fromUtf8(VerbatimEnd.data(), static_cast<qsizetype>(VerbatimEnd.size()));
    QString result;
    QString pending; // words or marked text not yet added
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == start[0]) {
            if (depth == 0) {
                result += TranslatePhrases(pending, false);
                pending.clear();
            }
            ++depth;
        } else if (c == end[0] && depth > 0) {
            if (--depth == 0) {
                result += pending;
                pending.clear();
            }
        } else {
            pending += c;
        }
    }
    result += depth == 0 ? TranslatePhrases(pending, true) : pending;
    return result;
}

QString ReportedText(const std::string& text) { return ReportedText(QString::fromStdString(text)); }
