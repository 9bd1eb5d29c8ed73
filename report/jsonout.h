// The JSON outputs' one writer: RapidJSON's, with a number written as the
// shortest decimal that reads back as its value.
#pragma once
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "model/figtext.h"

// RapidJSON's own allocator hands a failed allocation on as a null
// pointer, which its buffers then write through; this one makes it a
// shortage like any other.
struct JsonAlloc {
    static void* must(void* p) {
        if (!p) throw std::bad_alloc();
        return p;
    }
    void* Malloc(size_t size) { return size ? must(std::malloc(size)) : nullptr; }
    void* Realloc(void* p, size_t, size_t size) {
        if (size == 0) {
            std::free(p);
            return nullptr;
        }
        return must(std::realloc(p, size));
    }
    static void Free(void* p) { std::free(p); }
};

using JsonBuffer = rapidjson::GenericStringBuffer<rapidjson::UTF8<>, JsonAlloc>;
using JsonWriter = rapidjson::Writer<JsonBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, JsonAlloc>;

struct Json {
    JsonBuffer buf{nullptr, 16384};
    JsonWriter w{buf};

    template <size_t N>
    void key(const char (&k)[N]) {
        w.Key(k, N - 1);
    }
    void str(const std::string& s) { w.String(s.data(), (rapidjson::SizeType)s.size()); }
    void str(const char* s) { w.String(s); }
    // The shortest decimal that reads back as the value, so that 0.1f is
    // written 0.1, not the digits of its double.
    template <class T>
    void num(T v) {
        if (!std::isfinite(v)) {
            w.Null();
            return;
        }
        raw(numtext(v), rapidjson::kNumberType);
    }
    // A value already written as JSON. The writer copies a raw value a
    // character at a time; it is only asked for the separator before it.
    void raw(std::string_view t, rapidjson::Type type) {
        w.RawValue("", 0, type);
        put(t);
    }
    // More of a raw value, as it stands.
    void put(std::string_view t) { std::memcpy(buf.Push(t.size()), t.data(), t.size()); }
    template <class T, size_t N>
    void nums(const char (&k)[N], const T* v, int n) {
        key(k);
        w.StartArray();
        for (int i = 0; i < n; ++i) num(v[i]);
        w.EndArray();
    }
    template <class F>
    void shown(const float* v, int n, F form) {
        key("shown");
        w.StartArray();
        for (int i = 0; i < n; ++i) {
            std::string t = form(v[i]);
            size_t a = t.find_first_not_of(' ');
            if (a == std::string::npos) a = t.size();
            w.String(t.data() + a, (rapidjson::SizeType)(t.size() - a));
        }
        w.EndArray();
    }
    template <size_t N>
    void field(const char (&k)[N], const char* v) {
        key(k);
        str(v);
    }
    template <size_t N>
    void field(const char (&k)[N], const std::string& v) {
        key(k);
        str(v);
    }
    template <size_t N>
    void field(const char (&k)[N], int v) {
        key(k);
        w.Int(v);
    }
};
