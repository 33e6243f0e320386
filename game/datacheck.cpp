// The game datafile's bytes, checked before Allegro reads them.
//
// Allegro's load_datafile trusts every count and size in the file: a cut or
// damaged file makes it read past its buffers. So start-up walks the file
// first, the way Allegro will, and refuses it unless every property and
// object lies within the file, every bitmap and sample holds exactly the
// pixels or sound its header promises, and the game's 33 objects are of the
// kinds it reads. A picture or sound damaged inside its data would still load,
// so object 30, which the game otherwise leaves alone, carries a seal: the
// CRC-32 of the whole file with the seal's own 4 bytes read as zeros.
//
// Objects compressed by Allegro are refused: the game's own build never
// compresses them, and their bytes could not be checked without unpacking.
#include "game.h"

#include <cstdint>
#include <cstdio>

namespace {

const int32_t PACKED = (int32_t)F_PACK_MAGIC;
const int32_t UNPACKED = (int32_t)F_NOPACK_MAGIC;
const int NESTING = 16;  // nested datafiles deeper than this are refused
const int SEAL_BYTES = 4;

char why[96];

const char *fault(const char *format, int object = 0)
{
    snprintf(why, sizeof why, format, object);
    return why;
}

struct walker {
    const unsigned char *bytes;
    size_t end;
    size_t at;

    bool left(size_t n) const { return end - at >= n; }
    bool get32(int32_t &v)
    {
        if (!left(4))
            return false;
        const unsigned char *p = bytes + at;
        v = (int32_t)((uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]);
        at += 4;
        return true;
    }
    int get16(size_t offset) const
    {
        return (int16_t)(bytes[offset] << 8 | bytes[offset + 1]);
    }
};

// What Allegro builds from the object kinds it (or the GIF kit) has a loader
// for; the game reads only bitmaps and samples. Other kinds stay raw bytes.
bool has_loader(int32_t type)
{
    static const int32_t loaded[] = {
        DAT_FONT, DAT_MIDI, DAT_PATCH, DAT_FLI, DAT_RLE_SPRITE, DAT_C_SPRITE,
        DAT_XC_SPRITE, DAT_PALETTE, DAT_ID('G', 'I', 'F', ' '),
    };
    for (int32_t t : loaded)
        if (t == type)
            return true;
    return false;
}

bool bitmap_whole(const walker &w, size_t at, size_t size)
{
    if (size < 6)
        return false;
    int bits = w.get16(at), width = w.get16(at + 2), height = w.get16(at + 4);
    int bytes = bits == 8 ? 1 : bits == 15 || bits == 16 ? 2 : bits == 24 ? 3 : bits == 32 ? 4 : 0;
    if (bytes == 0 || width <= 0 || height <= 0)
        return false;
    return size == 6 + (uint64_t)width * (uint64_t)height * (uint64_t)bytes;
}

bool sample_whole(const walker &w, size_t at, size_t size)
{
    if (size < 8)
        return false;
    int bits = w.get16(at);
    int channels = bits < 0 ? 2 : 1;
    bits = bits < 0 ? -bits : bits;
    uint16_t freq = (uint16_t)w.get16(at + 2);
    walker length_at{w.bytes, w.end, at + 4};
    int32_t length = -1;
    length_at.get32(length);
    if ((bits != 8 && bits != 16) || freq == 0 || length < 0)
        return false;
    return size == 8 + (uint64_t)length * (uint64_t)channels * (uint64_t)(bits / 8);
}

struct object_seen {
    int32_t type;
    size_t at, size;  // where its data lies in the file
};

// Walks count objects from w.at; the first `keep` of them go to seen.
const char *walk(walker &w, int32_t count, int depth, object_seen *seen, int keep)
{
    if (count < 0)
        return fault("holds a negative object count");
    for (int32_t i = 0; i < count; i++) {
        int32_t type, stored, unpacked;
        for (;;) {
            if (!w.get32(type))
                return fault("ends before object %d", i);
            if (type != DAT_PROPERTY)
                break;
            int32_t kind, size;
            if (!w.get32(kind) || !w.get32(size) || size < 0 || !w.left((size_t)size))
                return fault("a property of object %d runs past the end of the file", i);
            w.at += (size_t)size;
        }
        if (!w.get32(stored) || !w.get32(unpacked))
            return fault("ends inside the header of object %d", i);
        if (unpacked < 0)
            return fault("object %d is compressed", i);
        if (stored != unpacked)
            return fault("the two sizes of object %d disagree", i);
        if (!w.left((size_t)stored))
            return fault("object %d runs past the end of the file", i);
        size_t at = w.at, size = (size_t)stored;
        if (type == DAT_END || has_loader(type))
            return fault("object %d is of a kind the game does not read", i);
        if (type == DAT_BITMAP && !bitmap_whole(w, at, size))
            return fault("object %d is not a whole bitmap", i);
        if (type == DAT_SAMPLE && !sample_whole(w, at, size))
            return fault("object %d is not a whole sample", i);
        if (type == DAT_FILE) {
            if (depth == NESTING)
                return fault("object %d nests datafiles too deep", i);
            walker inner{w.bytes, at + size, at};
            int32_t inner_count;
            if (!inner.get32(inner_count))
                return fault("object %d is not a whole datafile", i);
            if (const char *f = walk(inner, inner_count, depth + 1, nullptr, 0))
                return f;
            if (inner.at != inner.end)
                return fault("object %d holds bytes after its last object", i);
        }
        if (i < keep)
            seen[i] = object_seen{type, at, size};
        w.at = at + size;
    }
    return nullptr;
}

}  // namespace

uint32_t datafile_seal(const unsigned char *bytes, size_t size, size_t seal_at)
{
    static uint32_t table[256];
    if (!table[1])
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t c = n;
            for (int k = 0; k < 8; k++)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; i++) {
        unsigned char b = i - seal_at < SEAL_BYTES ? 0 : bytes[i];
        crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

const char *datafile_fault(const unsigned char *bytes, size_t size)
{
    walker w{bytes, size, 0};
    int32_t magic, dat_magic, count;
    if (!w.get32(magic) || !w.get32(dat_magic) || !w.get32(count))
        return fault("too short to be an Allegro datafile");
    if (magic == PACKED)
        return fault("is compressed; the game reads only an uncompressed datafile");
    if (magic != UNPACKED || dat_magic != DAT_MAGIC)
        return fault("not an Allegro datafile");
    object_seen seen[DATAFILE_OBJECTS];
    if (const char *f = walk(w, count, 0, seen, DATAFILE_OBJECTS))
        return f;
    if (w.at != size)
        return fault("holds bytes after its last object");
    if (count < DATAFILE_OBJECTS)
        return fault("holds fewer than %d objects", DATAFILE_OBJECTS);
    for (int i = 0; i < DATAFILE_OBJECTS; i++) {
        if (i == OBJ_SEAL)
            continue;
        bool sample = i == OBJ_CATCH_SOUND || i == OBJ_BREAK_SOUND ||
                      i == OBJ_FAILED_SOUND || i == OBJ_COMPLETE_SOUND;
        if (seen[i].type != (sample ? DAT_SAMPLE : DAT_BITMAP))
            return fault(sample ? "object %d is not a sample" : "object %d is not a bitmap", i);
    }
    const object_seen &seal = seen[OBJ_SEAL];
    if (seal.type != DAT_DATA || seal.size != SEAL_BYTES)
        return fault("object %d is not the game's seal", OBJ_SEAL);
    walker at_seal{bytes, size, seal.at};
    int32_t stored = 0;
    at_seal.get32(stored);
    if ((uint32_t)stored != datafile_seal(bytes, size, seal.at))
        return fault("is damaged: its seal does not match its bytes");
    return nullptr;
}
