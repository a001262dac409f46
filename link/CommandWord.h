// Driver command words: low byte the command code, high byte the payload length of the request.
// The names the code uses for the words; link/DriverCommands.cpp holds what belongs to each.
#pragma once

namespace CommandWord {
enum : int {
    queryDriverSn = 0x0001,
    setDimMode = 0x0102,
    setOutputCurrent = 0x0203,
    setDimFunction = 0x0504,
    setModuleThermalDerating = 0x0606,
    setFunctionEnable = 0x0407,
    setConstantLumenTimmer = 0x0808,
    setConstantLumenLevel = 0x0809,
    setScheduleDimTimmer = 0x050A,
    setScheduleDimLevel = 0x050B,
    resetOperationTime = 0x000C,
    queryDimmingMode = 0x0012,
    queryOutputCurrent = 0x0013,
    queryDimFunction = 0x0014,
    queryModuleThermalDerating = 0x0016,
    queryFunctionEnable = 0x0017,
    queryConstantLumenTimmer = 0x0018,
    queryConstantLumenLevel = 0x0019,
    queryScheduleDimTimmer = 0x001A,
    queryScheduleDimLevel = 0x001B,
    queryOperationTime = 0x001C,
    queryFwVersion = 0x001E
};

inline constexpr int code(int commandWord) { return commandWord & 0xFF; }
inline constexpr int payloadLength(int commandWord) { return (commandWord >> 8) & 0xFF; }
} // namespace CommandWord
