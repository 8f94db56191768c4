#pragma once

// What the reflection needs to know of a value type, without the JSON codecs: the range of an
// enumeration and the named members of a plain record. Headers that declare such types include only this.

namespace bw::platform {

/// How many values an enumeration has (numbered from 0), for range checks of stored numbers;
/// 0 (the default) means unchecked. Specialise beside the enumeration.
template <class T> struct EnumCount { static constexpr int value = 0; };

/// A named member of a record, for `bwFields()`.
template <class R, class M> struct RecordField {
    const char* name;
    M R::*member;
};
template <class R, class M> constexpr RecordField<R, M> recordField(const char* name, M R::*member) {
    return {name, member};
}

} // namespace bw::platform
