#pragma once

// The browser native-messaging frame: a 4-byte length in the processor's byte order (little-endian
// on every processor we build for), then that many bytes of UTF-8 JSON.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/padded_buffer.h"

namespace tessark {

// Browsers never send more than 64 MiB; the cap also bounds the one allocation a frame costs,
// which is made from a length that anyone able to write to our input controls.
inline constexpr std::uint32_t kMaxRequestBytes = 64u * 1024u * 1024u;

// Browsers refuse a host's reply longer than 1 MiB (Chromium and Firefox alike) and report an
// error to the extension instead, so no reply we write may be longer.
inline constexpr std::size_t kMaxReplyBytes = 1024u * 1024u;

enum class FrameStatus {
  Complete,     // the whole declared body arrived
  Truncated,    // input ended inside the body; body holds what arrived
  EndOfInput,   // input ended cleanly before any header byte
  ShortHeader,  // input ended inside the 4 length bytes
  BadLength,    // zero, or above kMaxRequestBytes; no body byte was read
  ReadError,    // the stream failed with something other than end of input
};

struct InboundFrame {
  FrameStatus status = FrameStatus::EndOfInput;
  PaddedBuffer body;
};

// Reads one frame from fd, never a byte past its declared end. The body buffer is allocated at
// the declared length before any body byte is read. A non-blocking descriptor is waited on, not
// taken as ended.
InboundFrame readFrame(int fd);

enum class TimedFrameStatus {
  Complete,  // the whole declared body arrived (it may be empty)
  Ended,     // the stream ended or failed before a whole frame
  TimedOut,  // no whole frame before the deadline
  TooLarge,  // the header declared more than the caller takes; no body byte was read
};

struct TimedFrame {
  TimedFrameStatus status = TimedFrameStatus::Ended;
  std::uint32_t declaredBytes = 0;  // the header's length, once all 4 bytes arrived
  std::string body;                 // when complete
};

// Reads one frame the way a browser reads a host's reply: waiting for it no later than
// `deadline` and refusing one declared longer than `maxBytes` (kMaxReplyBytes, for a reply)
// before allocating anything for it. For a peer we start and cannot trust to answer, unlike
// readFrame, which waits for the browser as long as it takes.
TimedFrame readFrameBefore(int fd, std::chrono::steady_clock::time_point deadline, std::size_t maxBytes);

// Writes the length and then the body, as two writes, each retried until whole (waiting while a
// non-blocking descriptor is full). False when the
// stream failed (a reader that went away, say); the caller must then write nothing more, since
// the peer may hold part of a frame.
bool writeFrame(int fd, std::string_view body);

}  // namespace tessark
