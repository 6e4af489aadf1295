#pragma once
// The channel module over a link: choosing one of its eight channels, and
// the raw pass-through reports that carry a Modbus request to the ESC behind
// the chosen channel and bring its reply back.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "device/ChannelCodec.h"

class Link;

// Selects channel (1 .. 8) on the module with the link's frame bytes: each
// attempt pumps events, sends the select and waits once for the accept. An
// attempt whose frame was not sent or not accepted counts as used. carryOn,
// when given, is asked after each attempt; false ends the attempts (the
// state the caller started from has gone). True when the module accepted.
bool SelectChannel(Link& link, int channel, int attempts = channel::kSelectAttempts,
                   const std::function<bool()>& carryOn = {});

// Writes one raw output report with the request (channel::RawOutputReport)
// in the adapter's output report length. False when no adapter is open, the
// request does not fit or the library sends nothing.
bool WriteRawReport(Link& link, const uint8_t* request, size_t length);

// Pumps events once, then reads one raw input report within timeoutMs; on a
// raw reply copies its Modbus bytes into out (channel::kReplySize bytes).
// False when no adapter is open, on no report, another report or a fault of
// the read.
bool ReadRawReply(Link& link, uint8_t* out, int timeoutMs);

// Selects the channel, then writes the request (the channel page's request
// path). False after kSelectAttempts unaccepted selects or a failed write.
bool SendChannelRequest(Link& link, int channel, const uint8_t* request, size_t length);
