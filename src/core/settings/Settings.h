#pragma once

#include <QString>

#include <algorithm>
#include <cstdint>

constexpr uint16_t kDefaultSettleTime = 250;
constexpr int kMaxSettleTime = 10000;
// The longest wait for the turn at a comm server, in seconds (settings file
// and command line alike).
constexpr uint16_t kDefaultServerWait = 120;
constexpr int kServerWaitMinS = 1;
constexpr int kServerWaitMaxS = 3600;

// Link settings of the main controller. Field widths follow the settings
// file: a value too large for its field keeps only its low bits.
struct TCommSetup {
    bool LinkOpen = false;
    uint8_t Type = 0;                  // 0 serial port, anything else comm server
    QString COMPort;                   // empty: none chosen yet
    QString TCPHost = QStringLiteral("localhost");
    QString TCPPort = QStringLiteral("9099");
    uint8_t Address = 1;
    QString Baud = QStringLiteral("57600");
    int32_t CustomBaud = 57600;
    uint16_t TimeOut = 100;            // ms
    uint8_t Retrying = 1;              // attempts per exchange on a serial link
    uint8_t AttemptBudget = 0;         // copy of Retrying made when a serial link opens
    // After an exchange that timed out, the line must be quiet this long (ms)
    // before the next request: a late reply then answers nothing.
    uint16_t SettleTime = kDefaultSettleTime;
    uint16_t ServerWait = kDefaultServerWait;  // s: longest wait for our turn at the comm server
    uint8_t MaskZuduredAddress = 0xE0;
    uint8_t ComParam = 0;
    uint8_t ComMeasure = 48;
    uint8_t ComTimePC = 80;
    uint8_t ComGetFlash = 241;
    uint8_t ComPutFlash = 242;
    int32_t LenByteGet = 522;
    int32_t LenBytePut = 14;
    uint16_t FrameLen = 0;

    uint8_t addressByte() const { return uint8_t(Address | MaskZuduredAddress); }
    bool isCommServer() const { return Type != 0; }
};

// The settle time as the settings file holds it: 0 to 10000 ms, anything
// else gives the default. It is read, never written: files without it keep
// their keys.
inline uint16_t SettleTimeSetting(int stored)
{
    return stored >= 0 && stored <= kMaxSettleTime ? uint16_t(stored) : kDefaultSettleTime;
}

// The wait for the turn at a comm server as the settings file holds it,
// brought into 1 to 3600 s; read, never written, like the settle time.
inline uint16_t ServerWaitSetting(int stored)
{
    return uint16_t(std::clamp(stored, kServerWaitMinS, kServerWaitMaxS));
}

// Configuration record of the main controller.
struct TConfig {
    uint16_t ConfigNumber = 0;         // shown in the About box; nothing changes it
    QString Caption = QStringLiteral("Zudured");
    QString LogFile = QStringLiteral("RurarAde.log");
    bool EnableLog = false;
    int32_t PeriodLog = 10;            // minutes
    bool HiddenToTray = false;         // stored as "Connected"
};
