// A song file opened for demuxing as the tag readers read it: an MPEG-4 file
// through the view in which its item lists too large to read whole are cut
// down (Mp4ItemLists); an MP3 file from behind its ID3v2 tag when that is
// too large to read whole, wherever the tag library finds it (Mp3TagFile),
// since FFmpeg would hold a picture in it whole. The file is read through a
// descriptor of its own, so the caller's may close once this returns.
//
// What the demuxer reads while it opens the file and probes its streams is
// bounded by kNonAudioReadBytes (FormatInput::BoundHeaderReads), the first
// packet read lifting the bound. An MPEG-4 open that stops in a box of tags
// the cut did not reach (a read past the bound, or a picture too large to
// hold) is tried again with that box hidden (Mp4TagBox), a few times at
// most, with a log line; one that the bound stopped anywhere else fails, as
// a broken file does.
//
// Before the demuxer sees an MPEG-4 file, its sample tables are counted
// (Mp4SampleCount): a file whose tables declare more samples than its media
// data hold, or more index entries than kMaxIndexEntries, or whose tables
// cannot be counted, is refused as damaged, with a log line naming it.
#pragma once

#include "platform/lib/ffmpeg/FormatInput.h"

#include <cstdint>
#include <string>

// Opens `input` on the file open as `fd`, of encType MP3 or AAC (as in
// FileMetaData; any other is read as it is). `name` names the file in
// TagLib's messages and for probing; the other arguments are
// FormatInput::Open's. FFmpeg's result; AVERROR_INVALIDDATA for an open
// that the bound cut short and no hiding mends, or an MPEG-4 file refused
// for its sample tables (the demuxer never runs).
[[nodiscard]] int OpenSongInput(platform::FormatInput& input, int fd, uint32_t encType,
                                const std::string& name, const char* forcedFormat = nullptr,
                                int64_t probeBytes = 0);
