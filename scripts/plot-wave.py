#!/usr/bin/env python3
"""Plots the model of the ripple's profile against the distance from the front.

A model, not a measurement: it reads the constants of the shader pair in
data/ (the plain "const float name = number;" lines) and evaluates its own
copy of the fragment stage's formulas along the radius that points at the
light (upper left). It shows what no frame shows, the water's height and
slope, beside the lookup's shift and the brightness; the page's profile
(web/gl/profile.js) and the fold test (tests/fold_tests.cpp) measure the last
two from frames the real pair draws. Writes docs/wave-profile.png.

    scripts/plot-wave.py [OUT.png]      the plot; needs python3-matplotlib (Debian)
    scripts/plot-wave.py --table R      the model's shift and brightness at radius R, as JSON
    scripts/plot-wave.py --constants    the constants it read, as JSON

The constants are those the page's knobs show (tests/web/reader.test.js
holds the two readings side by side).
"""
import json
import math
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
CONST = re.compile(r"^\s*const float (\w+) = ([-+0-9.eE]+);", re.M)


def constants():
    found = {}
    for name in ("myShaderVert.glsl", "myShaderFrag2.glsl"):
        for key, value in CONST.findall((ROOT / "data" / name).read_text()):
            found[key] = float(value)
    return found


C = constants()

if sys.argv[1:2] == ["--constants"]:
    print(json.dumps(C))
    sys.exit(0)

try:
    import numpy as np
except ImportError:
    sys.exit("plot-wave.py needs numpy and matplotlib: Debian's python3-matplotlib, run with /usr/bin/python3")


def smoothstep(e0, e1, v):
    t = np.clip((v - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def strength(radius):
    swell = smoothstep(0.0, C["swellEnd"], radius)
    fade = 1.0 - smoothstep(C["fadeStart"], C["fadeEnd"], radius)
    spread = min(1.0, C["spreadGain"] / math.sqrt(1.0 + radius / C["spreadScale"]))
    return swell * fade * spread


def profile(radius, s, facing_light=1.0):
    """Height, slope, displacement (px) and brightness at distances s from the front."""
    k = 2.0 * math.pi / C["wavelength"]
    dist = np.maximum(s + radius, 0.0)
    width = np.where(s > 0.0, C["ahead"], C["behind"])
    x = s / width
    q = np.maximum(1.0 - x * x, 0.0)
    env = q**3 * (1.0 + 3.0 * x * x)
    d_env = -24.0 * x**3 * q * q / width
    dd_env = -24.0 * x * x * q * (3.0 - 7.0 * x * x) / (width * width)
    dt = radius / 300.0 * 2.0 * math.pi
    phase = k * s - C["slide"] * dt
    c, sn = np.cos(phase), np.sin(phase)
    st = strength(radius)
    height = st * env * c
    slope = st * (d_env * c / k - env * sn)
    d_slope = st * (dd_env * c / k - 2.0 * d_env * sn - env * k * c)
    t = np.clip(dist / C["centreCalm"], 0.0, 1.0)
    calm = t * t * (3.0 - 2.0 * t)
    push = C["maxShift"] * slope * calm
    d_push = C["maxShift"] * (d_slope * calm + slope * 6.0 * t * (1.0 - t) / C["centreCalm"])
    jacobian = (1.0 + d_push) * (1.0 + push / np.maximum(dist, 0.001))
    caustic = 1.0 + C["focus"] * (1.0 / jacobian - 1.0)
    facing = facing_light * slope * calm
    glint = np.maximum(facing - C["glintFrom"], 0.0)
    # Brightness of a mid-grey floor, as a factor: light times the floor plus the highlight.
    brightness = caustic + C["sheen"] * facing + C["highlight"] * glint * glint / 0.5
    flat = env * st == 0.0
    brightness[flat] = 1.0
    return height, slope, push, caustic, brightness, d_push


def main():
    if sys.argv[1:2] == ["--table"]:
        radius = float(sys.argv[2])
        s = np.arange(-C["behind"] - 10, C["ahead"] + 10, 0.5)
        _, _, push, _, brightness, _ = profile(radius, s)
        rows = [{"s": float(a), "shift": float(b), "brightness": float(c)} for a, b, c in zip(s, push, brightness)]
        print(json.dumps(rows))
        return 0

    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "docs" / "wave-profile.png"
    s = np.linspace(-C["behind"] - 10, C["ahead"] + 10, 1200)
    radii = [(20, "20 px: swelling in"), (60, "60 px"), (150, "150 px"), (250, "250 px: fading out")]
    fig, axes = plt.subplots(4, 1, figsize=(8, 9), sharex=True)
    for radius, label in radii:
        height, slope, push, caustic, brightness, _ = profile(radius, s)
        # The radius ends at the centre: nothing lies further behind the front.
        beyond = s < -radius
        for curve in (height, slope, push, brightness):
            curve[beyond] = np.nan
        axes[0].plot(s, height, label=label)
        axes[1].plot(s, slope)
        axes[2].plot(s, push)
        axes[3].plot(s, brightness)
    axes[0].set_ylabel("height\n(carrier amplitudes)")
    axes[1].set_ylabel("slope\n(carrier slopes)")
    axes[2].set_ylabel("lookup moved\n(pixels, outwards +)")
    axes[3].set_ylabel("brightness\n(floor = 1)")
    axes[3].set_xlabel("distance from the front s (pixels): behind < 0 < ahead; each curve ends at the centre")
    axes[0].legend(loc="upper left", fontsize=8)
    for ax in axes:
        ax.axvline(0.0, color="grey", lw=0.6)
        ax.grid(alpha=0.3)
    axes[0].set_title(
        "The ripple's profile along the radius facing the light "
        f"(crests {C['wavelength']:g} px apart, {C['ahead']:g} px ahead, {C['behind']:g} px behind)",
        fontsize=9,
    )
    fig.tight_layout()
    fig.savefig(out, dpi=90)
    print(f"wrote {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
