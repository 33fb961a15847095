// The box of tags in which a reader of an MPEG-4 file was reading when it
// had to stop (a read past what it may read outside the audio, or more
// memory than there is), and the edit that hides that box, so that the file
// can be read again without it. The box is found from where the reader
// stopped rather than by a walk that foresees where each reader looks: the
// tag library takes a box's size as written, the demuxer clamps it to the
// box that holds it and reads an item list under any user data or metadata
// box, the top level's too.
#pragma once

#include "client/media/ByteReader.h"
#include "client/media/FileView.h"
#include "client/media/Mp4Boxes.h"

#include <cstdint>

// Boxes a reader hides at most before it gives up, one for each reading
// that stopped in one.
inline constexpr int kMaxHiddenTagBoxes = 4;

// The outermost "udta", "meta" or "ilst" box that holds `position` in the
// file of `fileSize` bytes that `read` reads. The walk goes down from the
// top level through the boxes that hold the position, each one's size
// clamped to the end of the box that holds it (the size given is the
// clamped one), through the containers the demuxer reads on the way to tags
// ("moov", "trak", "mdia", "minf", "stbl" and the like), 6 levels and 65,536
// box headers at most. False when no such box holds the position or a
// header on the way cannot be read.
[[nodiscard]] bool FindTagBoxAt(const ByteReader& read, uint64_t fileSize, uint64_t position, Mp4Box& box);

// The edit that hides `box`: its type reads as "free", which both readers
// pass over unread, each as far as it takes the box to run; every other
// byte of the file stays where it was.
ViewEdit HiddenBoxEdit(const Mp4Box& box);
