/*
 * Sorts a TR-DOS file into a showable kind by its type letter, catalogue length and the bytes at
 * hand.
 */
#include "show/trdos_file.h"

#include "show/screen_picture.h"

namespace vorlak {

ShownKind shownKind(const TrdosFile& file) {
    const HobetaFields& fields = file.fields;
    if (fields.type == 'B') return ShownKind::Basic;
    if (fields.type != 'C') return ShownKind::None;
    // Both lengths count: a catalogue length of 6912 with 6911 bytes present ends as None.
    if (fields.length == ScreenSize && file.data.size() >= ScreenSize) return ShownKind::Screen;
    if (fields.length == ScreenBitmapSize && file.data.size() >= ScreenBitmapSize)
        return ShownKind::Bitmap;
    return ShownKind::None;
}

} // namespace vorlak
