#!/usr/bin/env python3
"""Plots the ripple's profile against the distance from the front.

Reads its constants from the shader pair in data/ (the plain
"const float name = number;" lines) and evaluates the same formulas as the
fragment stage along one radius, the one that points at the light (upper
left), where the sheen and the highlight are strongest. Writes
docs/wave-profile.png and prints the fold margin (the radial map's smallest
slope, red's larger shift included), which the shader promises to keep above
0.25: the picture bends but never folds over itself.

    scripts/plot-wave.py [OUT.png]   the plot; needs python3-matplotlib (Debian)
    scripts/plot-wave.py --check     the fold margin alone; exits 1 below 0.25
"""
import math
import pathlib
import re
import sys

import numpy as np

ROOT = pathlib.Path(__file__).resolve().parent.parent
CONST = re.compile(r"^\s*const float (\w+) = ([-+0-9.eE]+);", re.M)


def constants():
    found = {}
    for name in ("myShaderVert.glsl", "myShaderFrag2.glsl"):
        for key, value in CONST.findall((ROOT / "data" / name).read_text()):
            found[key] = float(value)
    return found


C = constants()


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


def fold_margin():
    s = np.linspace(-C["behind"] - 5, C["ahead"] + 5, 4001)
    worst = math.inf
    for radius in np.linspace(5.0, 305.0, 61):
        for dt_shift in np.linspace(0.0, 2.0 * math.pi, 24, endpoint=False):
            k = 2.0 * math.pi / C["wavelength"]
            # The phase offset sweeps every position of the crests in the ring.
            _, _, _, _, _, d_push = profile(radius, s + dt_shift / k)
            worst = min(worst, float(np.min(1.0 + (1.0 + C["fringe"]) * d_push)))
    return worst


MIN_FOLD_MARGIN = 0.25


def main():
    if sys.argv[1:] == ["--check"]:
        margin = fold_margin()
        print(f"fold margin: the radial map's smallest slope is {margin:.3f} (promised > {MIN_FOLD_MARGIN})")
        return 0 if margin > MIN_FOLD_MARGIN else 1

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
    print(f"fold margin: the radial map's smallest slope is {fold_margin():.3f} (promised > {MIN_FOLD_MARGIN})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
