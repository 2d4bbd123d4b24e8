#pragma once

// LineFields::scan() and the classification of a line's bytes, in a header
// so that the code reading a transcript's lines inlines them: as two calls
// a line they cost some 55 instructions a line more (of about 900), and
// inlined, the scan is also fitted to the fields its caller asks for.

#include "LineFields.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace LineScan {

#ifdef __SSE2__
// The masks of LineFields::ByteMasks for a line of at most 64 bytes.
// `readable64` as for LineFields::scan(). Only where the processor has
// 16-byte compares (__SSE2__); elsewhere callers go byte by byte.
Q_ALWAYS_INLINE LineFields::ByteMasks classifyBytes(QByteArrayView line, bool readable64, char separator)
{
    using ByteMasks = LineFields::ByteMasks;
    Q_ASSERT(line.size() <= 64);
    // The 64 bytes from the line's start, read where they are when the
    // caller says they may be read.
    alignas(16) unsigned char copy[64];
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(line.data());
    if (!readable64) {
        std::memset(copy, ' ', sizeof copy);
        if (!line.isEmpty())
            std::memcpy(copy, line.data(), size_t(line.size()));
        bytes = copy;
    }
    ByteMasks masks;
    const auto classify = [&](int k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + 16 * k));
        const quint64 h = quint32(_mm_movemask_epi8(v));
        // A signed compare: bytes from 0x80 on count as below 0x21 too.
        const quint64 b = quint32(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(0x21))));
        const quint64 z = quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
        const quint64 q = quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('"'))));
        const quint64 s = quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(separator))));
        masks.blank |= (b & ~h) << (16 * k);
        masks.high |= h << (16 * k);
        masks.nul |= z << (16 * k);
        masks.quote |= q << (16 * k);
        masks.separator |= s << (16 * k);
    };
    // Only the 16-byte blocks that hold some of the line: the masks of the
    // rest are set below all the same. (A transcript line of 40 bytes
    // takes three, a short one two.)
    classify(0);
    if (line.size() > 16) {
        classify(1);
        if (line.size() > 32) {
            classify(2);
            if (line.size() > 48)
                classify(3);
        }
    }
    // What lies past the line is blank and nothing else.
    const quint64 inside = line.size() == 64 ? ~quint64(0) : (quint64(1) << line.size()) - 1;
    masks.blank |= ~inside;
    masks.high &= inside;
    masks.nul &= inside;
    masks.quote &= inside;
    masks.separator &= inside;
    return masks;
}

#endif

} // namespace LineScan

// A field's bytes can be cut without decoding them, since only bytes 01..20
// separate fields and no byte of a multi-byte letter is one of them. What
// the bytes alone cannot tell is a NUL (it ends the line), a quote that
// starts a field, and a non-spacing mark that starts one (it would be
// dropped with the blanks before it). A field that starts with any other
// character from U+0080 on is its bytes, as it would be with the character
// later in it: the lines scanned are well-formed UTF-8 (see TextLines), so
// decoding it would give the same bytes back. Found this way, the words of
// a transcript in a language with accents (one line in eight starting with
// one) took some 100 instructions a line less than split().
//
// A transcript line is about 40 bytes: a line of up to 64 is classified into
// bit masks, 16 bytes at a time, and the fields are found by counting bits.
template<int wanted>
Q_ALWAYS_INLINE bool LineFields::scan(QByteArrayView line, Scanned *fields, bool readable64, char separator, ByteMasks *kept)
{
    static_assert(wanted >= 1 && wanted <= maxScannedFields);
    fields->m_count = 0;
#ifdef __SSE2__
    if (line.size() <= 64) {
        const ByteMasks masks = LineScan::classifyBytes(line, readable64, separator);
        const quint64 blank = masks.blank;
        const quint64 high = masks.high;
        const quint64 nul = masks.nul;
        const quint64 quote = masks.quote;
        // A field starts after a blank (or at 0) and ends at the next blank;
        // a line of 64 bytes may end in a field, which then ends at 64.
        const quint64 starts = ~blank & ((blank << 1) | 1);
        const quint64 ends = blank & ~(blank << 1) & ~quint64(1);
        // The starts of the fields not taken.
        quint64 rest = starts;
        int count = 0;
        for (int k = 0; k < wanted; ++k) {
            count += rest != 0;
            rest &= rest - 1;
        }
        if (rest && wanted == maxScannedFields)
            return false; // more fields than a scan holds
        // Only the bytes before the first field not taken matter.
        const quint64 taken = rest ? (rest & -rest) - 1 : ~quint64(0);
        if ((nul & taken) || (quote & starts & taken))
            return false;
        for (quint64 highStarts = high & starts & taken; highStarts; highStarts &= highStarts - 1) {
            if (startsWithMark(line.sliced(qCountTrailingZeroBits(highStarts))))
                return false;
        }
        if (kept) {
            // Field by field from the registers: copied whole, the masks
            // were read back from the stack in 16-byte halves just after
            // their 8-byte stores, which the processor cannot forward, and
            // that wait was near half of finding a line's word.
            kept->blank = blank;
            kept->high = high;
            kept->nul = nul;
            kept->quote = quote;
            kept->separator = masks.separator;
        }
        fields->m_masks = true;
        fields->m_base = line.data();
        fields->m_starts = starts & taken;
        fields->m_ends = ends & taken;
        fields->m_count = count;
        return true;
    }
#endif
    fields->m_masks = false;
    const auto *p = reinterpret_cast<const unsigned char *>(line.data());
    const auto *end = p + line.size();
    while (fields->m_count < wanted) {
        while (p < end && *p <= 0x20) {
            if (*p == 0)
                return false;
            ++p;
        }
        if (p == end)
            return true;
        if (*p == '"' || (*p >= 0x80 && startsWithMark(QByteArrayView(p, end - p))))
            return false;
        const unsigned char *start = p;
        while (p < end && *p > 0x20)
            ++p;
        fields->m_data[fields->m_count] = reinterpret_cast<const char *>(start);
        fields->m_size[fields->m_count] = p - start;
        ++fields->m_count;
    }
    if constexpr (wanted < maxScannedFields)
        return true;
    // All fields were asked for: the rest of the line must be blanks.
    for (; p < end; ++p) {
        if (*p == 0 || *p > 0x20)
            return false; // a NUL, or more fields than a scan holds
    }
    return true;
}

