<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Form1</name>
    <message>
        <source>找不到乐器名称文件 %1</source>
        <translation>The instrument name file %1 was not found</translation>
    </message>
    <message>
        <source>乐器名称文件 %1 只有 %2 行，无法选择第 %3 号乐器</source>
        <translation>The instrument name file %1 has only %2 lines: instrument %3 cannot be chosen</translation>
    </message>
    <message>
        <source>File</source>
        <translation>File</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>演奏家Lumo</source>
        <translation>Player Lumo</translation>
    </message>
    <message>
        <source>设备∶</source>
        <translation>Dev.:</translation>
    </message>
    <message>
        <source>乐器∶</source>
        <translation>Inst.:</translation>
    </message>
    <message>
        <source>音调∶</source>
        <translation>Pitch:</translation>
    </message>
    <message>
        <source>音量∶</source>
        <translation>Vol.:</translation>
    </message>
    <message>
        <source>消音板</source>
        <translation>Mute strip</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>乐器</source>
        <translation>Instrument</translation>
    </message>
    <message>
        <source>音调</source>
        <translation>Pitch</translation>
    </message>
    <message>
        <source>音量</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>键位</source>
        <translation>Key layout</translation>
    </message>
    <message>
        <source>音域</source>
        <translation>Range</translation>
    </message>
    <message>
        <source>钢琴键盘</source>
        <translation>Piano keyboard</translation>
    </message>
    <message>
        <source>65 个键，用电脑键盘或各键的按下动作弹奏</source>
        <translation>65 keys, played with the computer keyboard or each key&apos;s Press action</translation>
    </message>
    <message>
        <source>停止所有正在响的音</source>
        <translation>Stops every sounding note</translation>
    </message>
    <message>
        <source>录制</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>保存演奏…</source>
        <translation>Save Performance…</translation>
    </message>
    <message>
        <source>播放 MIDI 文件…</source>
        <translation>Play MIDI File…</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>保存演奏</source>
        <translation>Save Performance</translation>
    </message>
    <message>
        <source>MIDI 文件 (*.mid *.midi)</source>
        <translation>MIDI files (*.mid *.midi)</translation>
    </message>
    <message>
        <source>播放 MIDI 文件</source>
        <translation>Play MIDI File</translation>
    </message>
    <message>
        <source>MIDI 文件 (*.mid *.midi *.kar);;所有文件 (*)</source>
        <translation>MIDI files (*.mid *.midi *.kar);;All files (*)</translation>
    </message>
    <message>
        <source>录制的演奏还没有保存。要保存吗？</source>
        <translation>The recorded performance has not been saved. Save it?</translation>
    </message>
    <message>
        <source>还没有录制的演奏。</source>
        <translation>Nothing has been recorded yet.</translation>
    </message>
    <message>
        <source>无法保存演奏到 %1：%2</source>
        <translation>Cannot save the performance to %1: %2</translation>
    </message>
    <message>
        <source>无法播放 MIDI 文件 %1：%2</source>
        <translation>Cannot play the MIDI file %1: %2</translation>
    </message>
    <message>
        <source>文件大于 24 MB</source>
        <translation>the file is larger than 24 MB</translation>
    </message>
    <message>
        <source>不是 MIDI 文件</source>
        <translation>not a MIDI file</translation>
    </message>
    <message>
        <source>文件不完整</source>
        <translation>the file is truncated</translation>
    </message>
    <message>
        <source>文件的块长度不对</source>
        <translation>a chunk of the file has a wrong length</translation>
    </message>
    <message>
        <source>只能播放格式 0 和 1 的文件</source>
        <translation>only format 0 and 1 files can be played</translation>
    </message>
    <message>
        <source>文件的时间单位无效</source>
        <translation>the file&apos;s time division is invalid</translation>
    </message>
    <message>
        <source>文件含有无效的事件</source>
        <translation>the file holds an invalid event</translation>
    </message>
    <message>
        <source>文件的速度为 0</source>
        <translation>the file&apos;s tempo is 0</translation>
    </message>
    <message>
        <source>文件的事件多于 3000000 个</source>
        <translation>the file has more than 3000000 events</translation>
    </message>
    <message>
        <source>文件长于 24 小时</source>
        <translation>the file is longer than 24 hours</translation>
    </message>
    <message>
        <source>%1 已存在。要替换它吗？</source>
        <translation>%1 already exists. Do you want to replace it?</translation>
    </message>
    <message>
        <source>上次结束时留下的演奏无法读取，已保留为 %1。</source>
        <translation>The performance the last run left behind cannot be read; it was kept as %1.</translation>
    </message>
    <message>
        <source>录制已达到上限（%1 条消息或 24 小时），已停止；录下的演奏都保留着。</source>
        <translation>The recording reached its limit (%1 messages or 24 hours) and stopped; everything recorded is kept.</translation>
    </message>
    <message>
        <source>上次结束时未保存的演奏已恢复，可用“保存演奏…”保存。</source>
        <translation>The unsaved performance from the last run was recovered; use “Save Performance…” to keep it.</translation>
    </message>
    <message>
        <source>录制中 %1</source>
        <translation>Recording %1</translation>
    </message>
    <message>
        <source>播放 MIDI 文件中</source>
        <translation>Playing a MIDI file</translation>
    </message>
</context>
<context>
    <name>KeyName</name>
    <message>
        <source>升%1%2</source>
        <translation>%1 sharp %2</translation>
    </message>
    <message>
        <source>%1 黑键</source>
        <translation>%1 black key</translation>
    </message>
</context>
<context>
    <name>ListText</name>
    <message>
        <source>内置 GM 合成器</source>
        <translation>Built-in GM synthesizer</translation>
    </message>
    <message>
        <source>             低音都1～高音咪3</source>
        <translation>             low do 1 ~ high mi 3</translation>
    </message>
    <message>
        <source>             低音锐2～高音发4</source>
        <translation>             low re 2 ~ high fa 4</translation>
    </message>
    <message>
        <source>             低音咪3～高音搜5</source>
        <translation>             low mi 3 ~ high sol 5</translation>
    </message>
    <message>
        <source>             低音发4～高音啦6</source>
        <translation>             low fa 4 ~ high la 6</translation>
    </message>
    <message>
        <source>             低音搜5～高音西7</source>
        <translation>             low sol 5 ~ high ti 7</translation>
    </message>
    <message>
        <source>             低音啦6～特高都1</source>
        <translation>             low la 6 ~ top do 1</translation>
    </message>
</context>
<context>
    <name>MidiInputMenu</name>
    <message>
        <source>JACK 服务器已停止</source>
        <translation>The JACK server has stopped</translation>
    </message>
    <message>
        <source>MIDI 输入已消失</source>
        <translation>The MIDI input has gone away</translation>
    </message>
    <message>
        <source>MIDI 输入不可用</source>
        <translation>MIDI input is not available</translation>
    </message>
    <message>
        <source>MIDI 输入</source>
        <translation>MIDI Input</translation>
    </message>
    <message>
        <source>none</source>
        <translation>none</translation>
    </message>
    <message>
        <source>MIDI 输入 %1 已不可用：%2</source>
        <translation>The MIDI input %1 is no longer available: %2</translation>
    </message>
    <message>
        <source>无法打开 MIDI 输入 %1：%2</source>
        <translation>Cannot open the MIDI input %1: %2</translation>
    </message>
</context>
<context>
    <name>ReportedText</name>
    <message>
        <source>没有错误。</source>
        <translation>No error.</translation>
    </message>
    <message>
        <source>发生了未指定的错误。</source>
        <translation>An unspecified error occurred.</translation>
    </message>
    <message>
        <source>指定的设备标识符超出范围或设备不可用。</source>
        <translation>The device identifier is out of range or the device is not available.</translation>
    </message>
    <message>
        <source>指定的设备已被占用。</source>
        <translation>The device is already in use.</translation>
    </message>
    <message>
        <source>指定的设备句柄无效。</source>
        <translation>The device handle is invalid.</translation>
    </message>
    <message>
        <source>设备的驱动程序不可用。</source>
        <translation>The device&apos;s driver is not available.</translation>
    </message>
    <message>
        <source>无法分配或锁定内存。</source>
        <translation>Memory could not be allocated or locked.</translation>
    </message>
    <message>
        <source>传递给系统函数的参数无效。</source>
        <translation>A parameter passed to a system function is invalid.</translation>
    </message>
    <message>
        <source>未知错误（代码 </source>
        <translation>Unknown error (code </translation>
    </message>
    <message>
        <source>系统没有此代码的说明。</source>
        <translation>The system has no description of this code.</translation>
    </message>
    <message>
        <source>MIDI 错误，代码 </source>
        <translation>MIDI error, code </translation>
    </message>
    <message>
        <source>无法打开任何音频输出（已尝试：</source>
        <translation>No audio output could be opened (tried: </translation>
    </message>
    <message>
        <source>没有可尝试的音频驱动</source>
        <translation>no audio driver to try</translation>
    </message>
    <message>
        <source>FluidSynth 不支持此驱动</source>
        <translation>FluidSynth does not support this driver</translation>
    </message>
    <message>
        <source>无法设置音频参数</source>
        <translation>the audio settings could not be set</translation>
    </message>
    <message>
        <source>驱动无法打开</source>
        <translation>the driver cannot be opened</translation>
    </message>
    <message>
        <source>音频输出已断开</source>
        <translation>The audio output was lost</translation>
    </message>
    <message>
        <source>PulseAudio：无法创建主循环</source>
        <translation>PulseAudio: cannot create the main loop</translation>
    </message>
    <message>
        <source>PulseAudio：无法创建连接</source>
        <translation>PulseAudio: cannot create the connection</translation>
    </message>
    <message>
        <source>与 PulseAudio 声音服务器的连接已断开（</source>
        <translation>The connection to the PulseAudio sound server was lost (</translation>
    </message>
    <message>
        <source>与 PipeWire 声音服务器的连接已断开（</source>
        <translation>The connection to the PipeWire sound server was lost (</translation>
    </message>
    <message>
        <source>PipeWire：无法创建主循环</source>
        <translation>PipeWire: cannot create the main loop</translation>
    </message>
    <message>
        <source>PipeWire：无法创建上下文</source>
        <translation>PipeWire: cannot create the context</translation>
    </message>
    <message>
        <source>PipeWire：无法创建音频流</source>
        <translation>PipeWire: cannot create the audio stream</translation>
    </message>
    <message>
        <source>PipeWire：无法连接音频流</source>
        <translation>PipeWire: cannot connect the audio stream</translation>
    </message>
    <message>
        <source>PULSE_SERVER 指定了 PulseAudio 服务器</source>
        <translation>PULSE_SERVER names a PulseAudio server</translation>
    </message>
    <message>
        <source>服务器无应答</source>
        <translation>the server does not answer</translation>
    </message>
    <message>
        <source>音频流未就绪</source>
        <translation>the audio stream is not ready</translation>
    </message>
    <message>
        <source>流已断开</source>
        <translation>the stream was disconnected</translation>
    </message>
    <message>
        <source>原因不明</source>
        <translation>cause unknown</translation>
    </message>
    <message>
        <source>找不到 General MIDI 音色库（SoundFont），内置合成器无法发声。
已查找：</source>
        <translation>No General MIDI soundfont (SoundFont) was found: the built-in synthesizer cannot sound.
Looked for: </translation>
    </message>
    <message>
        <source>
请安装 Debian 软件包 timgm6mb-soundfont 或 fluid-soundfont-gm（apt install timgm6mb-soundfont），或把一个 GM 音色库命名为 default.sf2 放在程序旁边。</source>
        <translation>
Install the Debian package timgm6mb-soundfont or fluid-soundfont-gm (apt install timgm6mb-soundfont), or save a GM soundfont as default.sf2 beside the program.</translation>
    </message>
    <message>
        <source>不是 SoundFont 2 音色库：</source>
        <translation>Not a SoundFont 2 soundfont: </translation>
    </message>
    <message>
        <source>加载音色库 </source>
        <translation>Loading the soundfont </translation>
    </message>
    <message>
        <source> 失败</source>
        <translation> failed</translation>
    </message>
    <message>
        <source>ALSA 端口所属的程序或设备已退出：</source>
        <translation>The program or device owning the ALSA port has gone: </translation>
    </message>
    <message>
        <source>ALSA 端口已消失：</source>
        <translation>The ALSA port has gone: </translation>
    </message>
    <message>
        <source>无法识别 ALSA 端口地址：</source>
        <translation>Not an ALSA port address: </translation>
    </message>
    <message>
        <source>无法打开 ALSA 音序器：</source>
        <translation>Cannot open the ALSA sequencer: </translation>
    </message>
    <message>
        <source>无法创建 ALSA 监视端口：</source>
        <translation>Cannot create the ALSA watch port: </translation>
    </message>
    <message>
        <source>无法订阅 ALSA 音序器通告：</source>
        <translation>Cannot subscribe to the ALSA sequencer&apos;s announcements: </translation>
    </message>
    <message>
        <source>无法访问 /dev/snd/seq</source>
        <translation>No access to /dev/snd/seq</translation>
    </message>
    <message>
        <source>无法连接到 JACK 端口：</source>
        <translation>Cannot connect to the JACK port: </translation>
    </message>
    <message>
        <source>无法启动 JACK 端口监视</source>
        <translation>Cannot start watching the JACK ports</translation>
    </message>
    <message>
        <source>JACK 服务器未运行</source>
        <translation>No JACK server is running</translation>
    </message>
    <message>
        <source>JACK 服务器已停止</source>
        <translation>The JACK server has stopped</translation>
    </message>
    <message>
        <source>JACK 端口不存在：</source>
        <translation>No such JACK port: </translation>
    </message>
    <message>
        <source>JACK 端口已消失：</source>
        <translation>The JACK port has gone: </translation>
    </message>
    <message>
        <source>端口已不存在：</source>
        <translation>The port is gone: </translation>
    </message>
    <message>
        <source>RtMidi 不支持 </source>
        <translation>RtMidi does not support </translation>
    </message>
    <message>
        <source> 不在设备列表中（共 </source>
        <translation> is not in the device list (</translation>
    </message>
    <message>
        <source> 个端口）</source>
        <translation> ports)</translation>
    </message>
    <message>
        <source>短消息 </source>
        <translation>short message </translation>
    </message>
    <message>
        <source>设备 </source>
        <translation>Device </translation>
    </message>
    <message>
        <source>无法载入 </source>
        <translation>Cannot load </translation>
    </message>
    <message>
        <source> 中没有 </source>
        <translation> does not contain </translation>
    </message>
    <message>
        <source>找不到乐曲文件 </source>
        <translation>The song file was not found: </translation>
    </message>
    <message>
        <source>无法打开乐曲文件 </source>
        <translation>Cannot open the song file </translation>
    </message>
    <message>
        <source>找不到键位文件 </source>
        <translation>The key map file was not found: </translation>
    </message>
    <message>
        <source>无法读取键位文件 </source>
        <translation>Cannot read the key map file </translation>
    </message>
    <message>
        <source>键位文件 </source>
        <translation>Key map file </translation>
    </message>
    <message>
        <source>为空，不是整数，该键不发音</source>
        <translation>is empty, not a whole number: that key stays silent</translation>
    </message>
    <message>
        <source>不是整数，该键不发音</source>
        <translation>is not a whole number: that key stays silent</translation>
    </message>
    <message>
        <source>超出 0～64 的范围，该键不发音</source>
        <translation>is outside 0 to 64: that key stays silent</translation>
    </message>
    <message>
        <source> 个数值，至少需要 </source>
        <translation> values; it needs at least </translation>
    </message>
    <message>
        <source> 只有 </source>
        <translation> has only </translation>
    </message>
    <message>
        <source> 个</source>
        <translation> </translation>
    </message>
    <message>
        <source> 项</source>
        <translation> </translation>
    </message>
    <message>
        <source>第 </source>
        <translation>entry </translation>
    </message>
    <message>
        <source>）。</source>
        <translation>). </translation>
    </message>
    <message>
        <source>。</source>
        <translation>. </translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <source>（</source>
        <translation> (</translation>
    </message>
    <message>
        <source>）</source>
        <translation>)</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>“</source>
        <translation>&quot;</translation>
    </message>
    <message>
        <source>”</source>
        <translation>&quot; </translation>
    </message>
    <message>
        <source>请重新安装本程序（它带有 TimGM6mb.sf2），或把一个 GM 音色库命名为 default.sf2 放在程序旁边。</source>
        <translation>Reinstall the program (it comes with TimGM6mb.sf2), or put a GM soundfont named default.sf2 beside the program.</translation>
    </message>
    <message>
        <source>无法打开音频输出（WASAPI）：</source>
        <translation>Cannot open the audio output (WASAPI): </translation>
    </message>
    <message>
        <source>没有可用的音频输出设备：</source>
        <translation>No audio output device is available: </translation>
    </message>
    <message>
        <source>音频设备错误 </source>
        <translation>audio device error </translation>
    </message>
</context>
</TS>
