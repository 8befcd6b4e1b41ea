#!/usr/bin/python3
"""Draws every picture of the app's screens into assets/images/app/ and the app icon assets/icon.png.

usage: /usr/bin/python3 tools/make-app-images.py [NAME ...]   (from anywhere; writes into the checkout)
Needs rsvg-convert (librsvg2-bin) and Pillow (python3-pil); tools/setup.sh installs them with
QUILL_SETUP_ASSETS=1. The pictures are committed, so a build never runs this.

Each picture is an SVG drawing written here, rendered by rsvg-convert and stored as a palette PNG
(256 colours with alpha) to keep the download small. The colours, sizes and radii follow
docs/art-direction.md; change them there and here together. Pictures that stretch are drawn for
nine-slicing and their borders are printed at the end (texture pixels: left, bottom, right, top).
"""
import io, math, os, subprocess, sys

from PIL import Image

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "assets", "images", "app")

# The palette of docs/art-direction.md.
INK = "#2B1450"
MUTED = "#5E4B85"
NIGHT = "#3D1E8F"
GRAPE = "#5B2DCC"
LILAC = "#7B4DFF"
LAVENDER = "#B9A4FF"
SUN = "#FFC93C"
SUN_SHADE = "#E89B12"
CREAM = "#FFF6E5"
CREAM_SHADE = "#E8D3B5"
MINT = "#3DDBC4"
MINT_SHADE = "#1FA893"
BERRY = "#D42A63"
BERRY_SHADE = "#A3174A"
GUM = "#FF7AB8"
GUM_SHADE = "#D9529A"
SKY = "#8FE3FF"
SKY_SHADE = "#4DB8E0"
TANGERINE = "#FF8A3D"
TANGERINE_SHADE = "#D9661C"
WHITE = "#FFFFFF"
# Illustration colours, for icons only.
FUR = "#C8844E"
FUR_DARK = "#8F5530"
PINK = "#FFB3C7"
LEAF = "#7AD651"
LEAF_DARK = "#3F9E2E"
GREY_BLUE = "#9BB0D6"  # elephant, metal: tinted, never a neutral grey
GOLD = "#F7B500"
WOOD = "#B5652B"
WOOD_DARK = "#7A3C12"

OUTLINE = 6  # ink outline of illustrations, in a 200-unit drawing

borders = {}
only = set(sys.argv[1:])


def render(name, width, height, body, view=None, border=None):
    """Renders an SVG body (drawn in a view box, default width x height) to OUT/name.png."""
    if only and name not in only:
        return
    vw, vh = view or (width, height)
    svg = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'viewBox="0 0 {vw} {vh}">{body}</svg>')
    png = subprocess.run(["rsvg-convert", "-f", "png"], input=svg.encode(), capture_output=True, check=True).stdout
    picture = Image.open(io.BytesIO(png)).convert("RGBA")
    if picture.size != (width, height):
        raise SystemExit(f"make-app-images: {name} came out {picture.size}, not {width}x{height}")
    save(picture, os.path.join(OUT, name + ".png"))
    if border:
        borders[name] = border


def save(picture, path):
    quantized = picture.quantize(256, method=Image.Quantize.LIBIMAGEQUANT, dither=Image.Dither.FLOYDSTEINBERG)
    quantized.save(path, optimize=True)


# ---- drawing helpers (SVG fragments) ----

def stroke(colour=INK, width=OUTLINE):
    return f'stroke="{colour}" stroke-width="{width}" stroke-linejoin="round" stroke-linecap="round"'


def circle(cx, cy, r, fill, line=True, extra=""):
    s = stroke() if line is True else (line or "")
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}" {s} {extra}/>'


def ellipse(cx, cy, rx, ry, fill, line=True, extra=""):
    s = stroke() if line is True else (line or "")
    return f'<ellipse cx="{cx}" cy="{cy}" rx="{rx}" ry="{ry}" fill="{fill}" {s} {extra}/>'


def rect(x, y, w, h, r, fill, line=True, extra=""):
    s = stroke() if line is True else (line or "")
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}" fill="{fill}" {s} {extra}/>'


def path(d, fill="none", line=True, extra=""):
    s = stroke() if line is True else (line or "")
    return f'<path d="{d}" fill="{fill}" {s} {extra}/>'


def line(x1, y1, x2, y2, colour=INK, width=OUTLINE):
    return f'<line x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}" {stroke(colour, width)}/>'


def group(body, transform):
    return f'<g transform="{transform}">{body}</g>'


def shadow_filter(fid, blur, dy, opacity):
    return (f'<defs><filter id="{fid}" x="-30%" y="-30%" width="160%" height="160%">'
            f'<feGaussianBlur in="SourceAlpha" stdDeviation="{blur}"/><feOffset dy="{dy}"/>'
            f'<feComponentTransfer><feFuncA type="linear" slope="{opacity}"/></feComponentTransfer>'
            f'<feFlood flood-color="{INK}"/><feComposite operator="in" in2="SourceAlpha"/>'
            f'<feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge></filter></defs>')


def linear(gid, stops, x2=0, y2=1):
    s = "".join(f'<stop offset="{o}" stop-color="{c}"/>' for o, c in stops)
    return f'<defs><linearGradient id="{gid}" x1="0" y1="0" x2="{x2}" y2="{y2}">{s}</linearGradient></defs>'


def radial(gid, stops, cx=0.5, cy=0.5, r=0.5):
    s = "".join(f'<stop offset="{o}" stop-color="{c}" stop-opacity="{a}"/>' for o, c, a in stops)
    return f'<defs><radialGradient id="{gid}" cx="{cx}" cy="{cy}" r="{r}">{s}</radialGradient></defs>'


def star_points(cx, cy, outer, inner, points=5, turn=-90):
    pts = []
    for k in range(points * 2):
        r = outer if k % 2 == 0 else inner
        a = math.radians(turn + k * 180 / points)
        pts.append(f"{cx + r * math.cos(a):.1f},{cy + r * math.sin(a):.1f}")
    return " ".join(pts)


def star(cx, cy, outer, fill, line=True, inner=None):
    s = stroke() if line is True else (line or "")
    return f'<polygon points="{star_points(cx, cy, outer, inner or outer * 0.48)}" fill="{fill}" {s}/>'


def sparkle(cx, cy, r, fill=WHITE, opacity=1):
    d = (f"M{cx},{cy - r} Q{cx + r * 0.18},{cy - r * 0.18} {cx + r},{cy} Q{cx + r * 0.18},{cy + r * 0.18} "
         f"{cx},{cy + r} Q{cx - r * 0.18},{cy + r * 0.18} {cx - r},{cy} Q{cx - r * 0.18},{cy - r * 0.18} {cx},{cy - r}Z")
    return f'<path d="{d}" fill="{fill}" opacity="{opacity}"/>'


class Rng:
    """A small fixed random sequence, so the pictures are the same on every run."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return self.state / 0x7FFFFFFF

    def between(self, a, b):
        return a + (b - a) * self.next()


# ---- backgrounds: small pictures drawn stretched to the 1080 x 1920 canvas ----

def background(name, top, bottom, seed, blobs, confetti):
    w, h = 540, 960
    rng = Rng(seed)
    body = linear("g", [(0, top), (1, bottom)])
    body += f'<rect width="{w}" height="{h}" fill="url(#g)"/>'
    for colour, opacity in blobs:
        r = rng.between(110, 200)
        body += circle(rng.between(0, w), rng.between(0, h), r, colour, line=False, extra=f'opacity="{opacity}"')
    shapes = [SUN, GUM, MINT, SKY, WHITE, TANGERINE]
    for k in range(confetti):
        x, y = rng.between(10, w - 10), rng.between(10, h - 10)
        colour = shapes[k % len(shapes)]
        kind = k % 3
        size = rng.between(5, 11)
        if kind == 0:
            body += circle(x, y, size * 0.6, colour, line=False, extra='opacity="0.9"')
        elif kind == 1:
            body += group(rect(-size, -size * 0.35, size * 2, size * 0.7, size * 0.35, colour, line=False,
                               extra='opacity="0.85"'), f"translate({x:.1f},{y:.1f}) rotate({rng.between(0, 180):.0f})")
        else:
            body += sparkle(x, y, size * 1.3, colour, 0.9)
    render(name, w, h, body)


def backgrounds():
    background("bg_menu", LILAC, GRAPE, 7, [(WHITE, 0.07), (SKY, 0.10), (WHITE, 0.06), (GUM, 0.10)], 46)
    background("bg_choose", GRAPE, NIGHT, 11, [(WHITE, 0.06), (SKY, 0.08), (LILAC, 0.35), (GUM, 0.08)], 38)
    background("bg_play", NIGHT, "#2A1670", 23, [(LILAC, 0.25), (WHITE, 0.04), (SKY, 0.06)], 24)
    background("bg_policy", "#4A2AA8", NIGHT, 5, [(LILAC, 0.22), (WHITE, 0.04)], 0)


# ---- buttons, panels and tabs (nine-sliced) ----

def candy(name, w, h, r, fill, shade, lip, pressed, highlight=True, edge=None, pressed_fill=None):
    """A rounded button with a solid lip below it; pressed, it sits lower on a thinner lip."""
    drop = lip - 4 if pressed else 0
    top = 2 + drop
    body_h = h - 2 - lip - 2
    body = rect(2, top + 4 if pressed else lip + 2, w - 4, body_h, r, shade, line=False)  # the lip
    body += rect(2, top, w - 4, body_h, r, pressed_fill if pressed else fill, line=False)
    if edge:
        body += rect(4, top + 2, w - 8, body_h - 4, r - 2, "none", line=f'stroke="{edge}" stroke-width="4"')
    if highlight:
        body += rect(r * 0.5, top + 8, w - r, body_h * 0.28, body_h * 0.14, WHITE, line=False,
                     extra=f'opacity="{0.22 if not pressed else 0.12}"')
    # Borders: the corners plus the lip below.
    render(name, w, h, body, border=[r + 4, lip + r + 4, r + 4, r + 4])


def buttons():
    for pressed in (False, True):
        suffix = "_pressed" if pressed else ""
        candy("btn_primary" + suffix, 200, 150, 48, SUN, SUN_SHADE, 14, pressed, pressed_fill="#F7B82A")
        candy("btn_secondary" + suffix, 200, 150, 48, WHITE, LAVENDER, 14, pressed, pressed_fill="#EEE8FF")
        candy("phrase_btn" + suffix, 200, 150, 40, GUM, GUM_SHADE, 12, pressed, pressed_fill="#F766A8")
        candy("item_btn" + suffix, 240, 240, 56, CREAM, CREAM_SHADE, 16, pressed, pressed_fill="#FBEBD2")
        # Round: a disc with its lip, drawn at its size (it scales, it does not stretch).
        d = 180
        drop = 8 if pressed else 0
        body = circle(d / 2, d / 2 + 10, d / 2 - 4, LAVENDER, line=False)
        body += circle(d / 2, d / 2 + drop, d / 2 - 4, "#EEE8FF" if pressed else WHITE, line=False)
        body += ellipse(d / 2, d * 0.26 + drop, d * 0.28, d * 0.1, LILAC, line=False, extra='opacity="0.12"')
        render("btn_round" + suffix, d, d + 14, body)


def panels():
    # The popup: a cream card with a soft shadow.
    pad = 24
    r = 48
    size = 240
    body = shadow_filter("s", 10, 8, 0.35)
    body += rect(pad, pad - 6, size - 2 * pad, size - 2 * pad, r, CREAM, line=False, extra='filter="url(#s)"')
    body += rect(pad + 3, pad - 3, size - 2 * pad - 6, size - 2 * pad - 6, r - 3, "none",
                 line=f'stroke="{WHITE}" stroke-width="4" opacity="0.8"')
    edge = pad + r + 8
    render("panel_popup", size, size, body, border=[edge, edge, edge, edge])
    render("panel_share", size, size, body.replace(CREAM, WHITE), border=[edge, edge, edge, edge])
    render("panel_policy_light", size, size, body, border=[edge, edge, edge, edge])
    dark = shadow_filter("s", 10, 8, 0.45)
    dark += rect(pad, pad - 6, size - 2 * pad, size - 2 * pad, r, NIGHT, line=False, extra='filter="url(#s)"')
    dark += rect(pad + 3, pad - 3, size - 2 * pad - 6, size - 2 * pad - 6, r - 3, "none",
                 line=f'stroke="{LILAC}" stroke-width="5"')
    render("panel_policy_dark", size, size, dark, border=[edge, edge, edge, edge])
    # The permission dialog: plainer and squarer, as a system dialog is.
    body = shadow_filter("s", 8, 6, 0.35)
    body += rect(20, 16, 160, 160, 28, WHITE, line=False, extra='filter="url(#s)"')
    render("panel_dialog", 200, 200, body, border=[52, 52, 52, 52])
    # The toast: an ink pill.
    body = rect(2, 2, 196, 116, 58, INK, line=False, extra='opacity="0.92"')
    body += rect(5, 5, 190, 110, 55, "none", line=f'stroke="{LILAC}" stroke-width="4" opacity="0.9"')
    render("panel_toast", 200, 120, body, border=[60, 60, 60, 60])
    # The result text panel: a speech bubble whose tail sits at the top centre (the middle column
    # stretches; the tail is in the top border).
    body = rect(4, 34, 232, 202, 44, CREAM, line=f'stroke="{SUN}" stroke-width="6"')
    body += path("M100,38 L120,6 L140,38", fill=CREAM, line=f'stroke="{SUN}" stroke-width="6" stroke-linejoin="round"')
    body += rect(96, 36, 48, 10, 0, CREAM, line=False)
    render("text_panel", 240, 240, body, border=[60, 60, 60, 90])
    # The graph's back: a dark glass panel with a soft inner edge.
    body = rect(3, 3, 234, 234, 40, INK, line=f'stroke="{LILAC}" stroke-width="5"', extra='fill-opacity="0.55"')
    render("graph_bg", 240, 240, body, border=[56, 56, 56, 56])


def tabs():
    for name, fill, shade in (("tab", WHITE, LAVENDER), ("tab_selected", SUN, SUN_SHADE)):
        body = rect(3, 3, 174, 150, 40, shade, line=False)
        body += rect(3, 3, 174, 140, 40, fill, line=False, extra='opacity="0.95"' if name == "tab" else "")
        if name == "tab":
            body += rect(3, 3, 174, 140, 40, LILAC, line=False, extra='opacity="0.10"')
        render(name, 180, 156, body, border=[50, 60, 50, 50])


# ---- the lock overlay ----

def lock_icon():
    body = circle(64, 64, 58, BERRY, line=f'stroke="{WHITE}" stroke-width="6"')
    body += path("M44,60 V46 a20,20 0 0 1 40,0 V60", line=stroke(WHITE, 10))
    body += rect(34, 58, 60, 44, 12, SUN, line=stroke(INK, 5))
    body += circle(64, 76, 6, INK, line=False)
    body += rect(61, 78, 6, 14, 3, INK, line=False)
    render("lock", 128, 128, body)


# ---- mode cards ----

def mic(cx, cy, s, body_fill=WHITE, head=SKY):
    """A microphone, centred at (cx, cy), s = height of its head."""
    w = s * 0.62
    g = path(f"M{cx - w * 0.95},{cy} a{w * 0.95},{w * 0.95} 0 0 0 {w * 1.9},0", line=stroke(INK, OUTLINE))
    g += line(cx, cy + w * 0.95, cx, cy + w * 1.35)
    g += line(cx - w * 0.5, cy + w * 1.35, cx + w * 0.5, cy + w * 1.35)
    g += rect(cx - w / 2, cy - s * 0.8, w, s, w / 2, head)
    g += line(cx - w * 0.22, cy - s * 0.55, cx + w * 0.22, cy - s * 0.55, INK, 4)
    g += line(cx - w * 0.22, cy - s * 0.4, cx + w * 0.22, cy - s * 0.4, INK, 4)
    return g


def waves(cx, cy, r, colour=WHITE, count=2, side=1):
    g = ""
    for k in range(count):
        rr = r + k * r * 0.6
        x0 = cx + side * rr * math.cos(math.radians(40))
        y0 = cy - rr * math.sin(math.radians(40))
        y1 = cy + rr * math.sin(math.radians(40))
        g += path(f"M{x0:.1f},{y0:.1f} A{rr},{rr} 0 0 {1 if side > 0 else 0} {x0:.1f},{y1:.1f}", line=stroke(colour, 8))
    return g


def mode_card(name, fill, shade, art):
    s = 320
    body = rect(6, 16, s - 12, s - 22, 64, shade, line=False)
    body += rect(6, 6, s - 12, s - 22, 64, fill, line=False)
    body += ellipse(s * 0.3, s * 0.2, s * 0.22, s * 0.08, WHITE, line=False, extra='opacity="0.25"')
    body += group(art, f"translate(10,0) scale({(s - 20) / 200:.4f})")
    render(name, s, s, body)


def paw(cx, cy, s, fill=FUR):
    g = ellipse(cx, cy + s * 0.25, s * 0.42, s * 0.36, fill)
    for dx, dy in ((-0.45, -0.25), (-0.16, -0.5), (0.16, -0.5), (0.45, -0.25)):
        g += ellipse(cx + dx * s, cy + dy * s, s * 0.15, s * 0.19, fill)
    return g


def modes():
    # Voice scan A: which creature is your voice? A microphone and a paw.
    art = mic(82, 96, 80, WHITE, SKY) + paw(148, 120, 60, SUN) + waves(82, 66, 48, WHITE, 2, -1)
    mode_card("mode_0", MINT, MINT_SHADE, art)
    # Voice scan B: what does your voice say about you? A microphone and a speech bubble with stars.
    art = mic(70, 100, 80, WHITE, GUM)
    art += path("M112,40 h64 a16,16 0 0 1 16,16 v40 a16,16 0 0 1 -16,16 h-36 l-18,18 v-18 h-10 "
                "a16,16 0 0 1 -16,-16 v-40 a16,16 0 0 1 16,-16z", fill=WHITE)
    art += star(144, 76, 18, SUN, line=stroke(INK, 4))
    mode_card("mode_1", TANGERINE, TANGERINE_SHADE, art)
    # Sound board: a grid of colourful pads with a note.
    art = ""
    for i, colour in enumerate((SUN, GUM, MINT, WHITE, SKY, TANGERINE)):
        x, y = 36 + (i % 3) * 46, 60 + (i // 3) * 46
        art += rect(x, y, 38, 38, 10, colour)
    art += path("M128,40 v-26 l28,-6 v26", line=stroke(INK, 6))
    art += ellipse(120, 42, 10, 8, INK, line=False) + ellipse(148, 36, 10, 8, INK, line=False)
    art += path("M40,170 q60,-14 120,0", line=stroke(WHITE, 8), extra='opacity="0.8"')
    mode_card("mode_2", SKY, SKY_SHADE, art)
    # Squeak player: a rubber mouse toy with squeak lines.
    art = squeak_mouse(100, 110, 1.0)
    art += path("M40,50 l-14,-12 M52,36 l-6,-18 M150,36 l6,-18 M162,50 l14,-12", line=stroke(WHITE, 8))
    mode_card("mode_3", GUM, GUM_SHADE, art)


def squeak_mouse(cx, cy, k):
    g = ellipse(cx - 52 * k, cy - 30 * k, 26 * k, 26 * k, PINK)
    g += ellipse(cx + 52 * k, cy - 30 * k, 26 * k, 26 * k, PINK)
    g += ellipse(cx, cy + 10 * k, 66 * k, 56 * k, LAVENDER)
    g += ellipse(cx - 24 * k, cy + 2 * k, 7 * k, 9 * k, INK, line=False)
    g += ellipse(cx + 24 * k, cy + 2 * k, 7 * k, 9 * k, INK, line=False)
    g += ellipse(cx, cy + 24 * k, 12 * k, 9 * k, GUM)
    g += path(f"M{cx - 40 * k},{cy + 22 * k} l-30,-6 M{cx - 40 * k},{cy + 32 * k} l-30,6 "
              f"M{cx + 40 * k},{cy + 22 * k} l30,-6 M{cx + 40 * k},{cy + 32 * k} l30,6", line=stroke(INK, 4))
    return g


# ---- voice scan ----

def voice_scan():
    d = 360
    for name, held in (("record_idle", False), ("record_held", True)):
        body = ""
        if held:
            body += circle(d / 2, d / 2, d / 2 - 4, MINT, line=False, extra='opacity="0.35"')
            body += circle(d / 2, d / 2, d / 2 - 26, MINT, line=False, extra='opacity="0.45"')
        r = d / 2 - 44
        body += circle(d / 2, d / 2 + 10, r, BERRY_SHADE, line=False)
        body += circle(d / 2, d / 2 + (8 if held else 0), r, BERRY if not held else "#E8447A", line=False)
        body += circle(d / 2, d / 2 + (8 if held else 0), r - 12, "none", line=f'stroke="{WHITE}" stroke-width="6" opacity="0.5"')
        body += group(mic(100, 96, 80, WHITE, WHITE).replace(f'stroke="{INK}"', f'stroke="{INK}"'),
                      f"translate({d / 2 - 100 * 1.05},{d / 2 - 96 * 1.05 + (8 if held else 0) - 4}) scale(1.05)")
        render(name, d, d, body)
    # Rings drawn by fill amount: a full thick ring; the engine cuts it radially.
    s = 300
    for name, colour in (("ring_0", MINT), ("ring_1", SUN)):
        body = circle(s / 2, s / 2, s / 2 - 22, "none", line=f'stroke="{colour}" stroke-width="36"')
        render(name, s, s, body)
    body = circle(s / 2, s / 2, s / 2 - 22, "none", line=f'stroke="{WHITE}" stroke-width="36" opacity="0.18"')
    render("ring_track", s, s, body)
    # The spinner: a bright arc with a leading dot, turned by the indicator.
    r = s / 2 - 22
    a0, a1 = math.radians(-90), math.radians(20)
    x0, y0 = s / 2 + r * math.cos(a0), s / 2 + r * math.sin(a0)
    x1, y1 = s / 2 + r * math.cos(a1), s / 2 + r * math.sin(a1)
    body = path(f"M{x0:.1f},{y0:.1f} A{r},{r} 0 0 1 {x1:.1f},{y1:.1f}", line=stroke(WHITE, 14), extra='opacity="0.9"')
    body += circle(x1, y1, 16, WHITE, line=False)
    render("ring_spinner", s, s, body)


def main():
    os.makedirs(OUT, exist_ok=True)
    backgrounds()
    buttons()
    panels()
    tabs()
    lock_icon()
    modes()
    voice_scan()
    for name, b in sorted(borders.items()):
        print(f"{name}: border {b}")


if __name__ == "__main__":
    main()
