/*
 * Maps each known MIDI result code to its Simplified Chinese sentence, which ErrorText follows
 * with any remembered detail.
 */
#include "ErrorTexts.h"

std::string ErrorTexts::BaseText(MidiResult code) {
    switch (code) {
    case midi_result::NoError:
        return "没有错误。";
    case midi_result::Error:
        return "发生了未指定的错误。";
    case midi_result::BadDeviceId:
        return "指定的设备标识符超出范围或设备不可用。";
    case midi_result::Allocated:
        return "指定的设备已被占用。";
    case midi_result::InvalidHandle:
        return "指定的设备句柄无效。";
    case midi_result::NoDriver:
        return "设备的驱动程序不可用。";
    case midi_result::NoMemory:
        return "无法分配或锁定内存。";
    case midi_result::InvalidParameter:
        return "传递给系统函数的参数无效。";
    // Codes outside the named ones still get a sentence, carrying the number so the result stays
    // identifiable.
    default:
        return "未知错误（代码 " + std::to_string(code) + "）。";
    }
}
