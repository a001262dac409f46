// Answer keys (byte 0 + 256 * byte 1 of an answer), named after the command they answer.
#pragma once

namespace AnswerKey {
enum : int {
    queryDriverSn = 0x0201,
    setDimMode = 0x0102,
    setOutputCurrent = 0x0103,
    setDimFunction = 0x0104,
    setModuleThermalDerating = 0x0106,
    setFunctionEnable = 0x0107,
    setConstantLumenTimmer = 0x0108,
    setConstantLumenLevel = 0x0109,
    setScheduleDimTimmer = 0x010A,
    setScheduleDimLevel = 0x010B,
    resetOperationTime = 0x010C,
    queryDimmingMode = 0x0112,
    queryOutputCurrent = 0x0213,
    queryDimFunction = 0x0514,
    queryModuleThermalDerating = 0x0616,
    queryFunctionEnable = 0x0417,
    queryConstantLumenTimmer = 0x0818,
    queryConstantLumenLevel = 0x0819,
    queryScheduleDimTimmer = 0x051A,
    queryScheduleDimLevel = 0x051B,
    queryOperationTime = 0x061C,
    queryFwVersion = 0x011E
};

// The answer's command code and the payload length it announces.
inline constexpr int code(int answerKey) { return answerKey & 0xFF; }
inline constexpr int payloadLength(int answerKey) { return (answerKey >> 8) & 0xFF; }
} // namespace AnswerKey
