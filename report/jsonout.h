// The JSON outputs' one writer: RapidJSON's, with a number written as the
// shortest decimal that reads back as its value.
#pragma once
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <string>

#include "model/figtext.h"

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

struct Json {
    rapidjson::StringBuffer buf{nullptr, 16384};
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
        std::string t = numtext(v);
        w.RawValue(t.data(), t.size(), rapidjson::kNumberType);
    }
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
