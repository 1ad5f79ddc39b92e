// The inspector's writer of a value's bytes, put after the user's source
// (inspect.js). Where a browser has no float target, one component of the value is
// written as the four bytes of its float32 (little-endian), exactly: the
// exponent found by log2 and checked against exp2, the mantissa an integer
// below 2^23 by a division by a power of two. Zero and the numbers below
// float32's smallest normal are written as zero, infinities and NaN as
// themselves.
export const byteWriter = `uniform bool sd_bytes;
uniform int sd_component;
vec4 sd_bytesOf(int component) {
    float v = component == 0 ? sd_inspected.x : component == 1 ? sd_inspected.y : component == 2 ? sd_inspected.z : sd_inspected.w;
    if (v != v) {
        return vec4(0.0, 0.0, 192.0, 127.0) / 255.0;
    }
    float a = abs(v);
    float high = v < 0.0 ? 128.0 : 0.0;
    if (a < 1.17549435e-38) {
        return vec4(0.0, 0.0, 0.0, high) / 255.0;
    }
    if (a > 3.40282347e38) {
        return vec4(0.0, 0.0, 128.0, high + 127.0) / 255.0;
    }
    float e = floor(log2(a));
    if (exp2(e) > a) {
        e -= 1.0;
    }
    if (exp2(e + 1.0) <= a) {
        e += 1.0;
    }
    float m = (a / exp2(e) - 1.0) * 8388608.0;
    float biased = e + 127.0;
    return vec4(mod(m, 256.0), mod(floor(m / 256.0), 256.0), mod(biased, 2.0) * 128.0 + floor(m / 65536.0), high + floor(biased / 2.0)) / 255.0;
}`;
