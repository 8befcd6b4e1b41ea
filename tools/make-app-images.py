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
DEEP_NIGHT = "#2E1670"  # behind the policy link's fixed blue #0099FF: 4.8:1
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
    saved.append(path)


saved = []  # the pictures written, recompressed at the end by tools/optimise-pictures.sh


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
    if highlight:  # kept inside the top border, so it never stretches
        shine = min(body_h * 0.28, r * 0.6)
        body += rect(r * 0.5, top + 8, w - r, shine, shine / 2, WHITE, line=False,
                     extra=f'opacity="{0.22 if not pressed else 0.12}"')
    # Borders: the corners plus the lip below; the top one also holds the pressed face's drop.
    render(name, w, h, body, border=[r + 4, lip + r + 4, r + 4, lip + r + 4])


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
    dark += rect(pad, pad - 6, size - 2 * pad, size - 2 * pad, r, DEEP_NIGHT, line=False, extra='filter="url(#s)"')
    dark += rect(pad + 3, pad - 3, size - 2 * pad - 6, size - 2 * pad - 6, r - 3, "none",
                 line=f'stroke="{LILAC}" stroke-width="5"')
    render("panel_policy_dark", size, size, dark, border=[edge, edge, edge, edge])
    # The permission dialog: plainer and squarer, as a system dialog is.
    body = shadow_filter("s", 8, 6, 0.35)
    body += rect(20, 16, 160, 160, 28, WHITE, line=False, extra='filter="url(#s)"')
    render("panel_dialog", 200, 200, body, border=[52, 52, 52, 52])
    # The toast: an ink pill.
    body = rect(2, 2, 196, 146, 56, INK, line=False, extra='opacity="0.92"')
    body += rect(5, 5, 190, 140, 53, "none", line=f'stroke="{LILAC}" stroke-width="4" opacity="0.9"')
    render("panel_toast", 200, 150, body, border=[60, 60, 60, 60])
    # The result text panel: a cream card with a sunny rim (a bubble's tail would smear when the
    # middle column stretches, so it has none).
    body = rect(5, 5, 230, 220, 34, SUN_SHADE, line=False)
    body += rect(5, 5, 230, 210, 34, CREAM, line=f'stroke="{SUN}" stroke-width="8"')
    render("text_panel", 240, 240, body, border=[60, 70, 60, 60])
    # The graph's back: a dark glass panel with a soft inner edge.
    body = rect(3, 3, 234, 234, 40, INK, line=f'stroke="{LILAC}" stroke-width="5"', extra='fill-opacity="0.55"')
    render("graph_bg", 240, 240, body, border=[56, 56, 56, 56])


def tabs():
    # The plain tab is white on a pale lavender lip, so that a Sun tint (a button's disabled colour)
    # turns it into the selected look: a sunny face on an amber lip, as tab_selected is drawn.
    for name, fill, shade in (("tab", WHITE, "#DCC8FF"), ("tab_selected", SUN, SUN_SHADE)):
        body = rect(3, 3, 174, 150, 40, shade, line=False)
        body += rect(3, 3, 174, 140, 40, fill, line=False)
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


def waves(cx, cy, r, colour=WHITE, count=2, side=1, width=8):
    g = ""
    for k in range(count):
        rr = r + k * r * 0.6
        x0 = cx + side * rr * math.cos(math.radians(40))
        y0 = cy - rr * math.sin(math.radians(40))
        y1 = cy + rr * math.sin(math.radians(40))
        g += path(f"M{x0:.1f},{y0:.1f} A{rr},{rr} 0 0 {1 if side > 0 else 0} {x0:.1f},{y1:.1f}", line=stroke(colour, width))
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


def squeak_mouse(cx, cy, k, asleep=False):
    """The app's mascot, a squeaky rubber mouse."""
    g = ellipse(cx - 52 * k, cy - 30 * k, 26 * k, 26 * k, PINK)
    g += ellipse(cx + 52 * k, cy - 30 * k, 26 * k, 26 * k, PINK)
    g += ellipse(cx, cy + 10 * k, 66 * k, 56 * k, LAVENDER)
    if asleep:
        g += path(f"M{cx - 32 * k},{cy + 2 * k} q8,7 16,0 M{cx + 16 * k},{cy + 2 * k} q8,7 16,0", line=stroke(INK, 5))
    else:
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
        k = 1.6
        body += group(mic(100, 96, 80, WHITE, WHITE),
                      f"translate({d / 2 - 100 * k},{d / 2 - 92 * k + (8 if held else 0)}) scale({k})")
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


# ---- menu icons: single-colour ink glyphs for the white round buttons ----

def glyph(name, body, size=120):
    render(name, size, size, body, view=(200, 200))


def speaker():
    return path("M36,78 h30 l40,-34 v112 l-40,-34 h-30 z", fill=INK, line=stroke(INK, 12))


def phone():
    return rect(66, 30, 68, 140, 16, "none", line=stroke(INK, 14)) + line(90, 148, 110, 148, INK, 12)


def menu_icons():
    glyph("icon_play", path("M70,42 L158,100 L70,158 Z", fill=INK, line=stroke(INK, 22)))
    glyph("icon_sound_on", speaker() + waves(108, 100, 30, INK, 2, 1).replace('stroke-width="8"', 'stroke-width="13"'))
    glyph("icon_sound_off", speaker() + line(130, 78, 172, 122, INK, 14) + line(172, 78, 130, 122, INK, 14))
    buzz = path("M34,62 l-14,12 l14,12 l-14,12 l14,12 l-14,12", line=stroke(INK, 10))
    buzz += path("M166,62 l14,12 l-14,12 l14,12 l-14,12 l14,12", line=stroke(INK, 10))
    glyph("icon_vibro_on", phone() + buzz)
    glyph("icon_vibro_off", phone() + line(34, 170, 166, 30, WHITE, 26) + line(34, 170, 166, 30, INK, 14))
    pad = path("M58,62 h84 a40,40 0 0 1 38,52 l-12,34 a20,20 0 0 1 -34,6 l-14,-18 h-40 l-14,18 "
               "a20,20 0 0 1 -34,-6 l-12,-34 a40,40 0 0 1 38,-52z", fill=INK, line=stroke(INK, 8))
    pad += rect(56, 90, 32, 10, 3, WHITE, line=False) + rect(67, 79, 10, 32, 3, WHITE, line=False)
    pad += circle(130, 86, 8, WHITE, line=False) + circle(148, 104, 8, WHITE, line=False)
    glyph("icon_more_games", pad)
    shield = path("M100,26 L162,50 V98 C162,136 134,160 100,176 C66,160 38,136 38,98 V50 Z", fill=INK,
                  line=stroke(INK, 10))
    shield += path("M70,100 l22,22 l40,-44", line=stroke(WHITE, 16))
    glyph("icon_policy", shield)
    glyph("icon_back", path("M150,100 H56 M96,56 L52,100 L96,144", line=stroke(INK, 24)))
    share = line(62, 100, 138, 54, INK, 12) + line(62, 100, 138, 146, INK, 12)
    share += circle(58, 100, 26, INK, line=False) + circle(142, 52, 26, INK, line=False)
    share += circle(142, 148, 26, INK, line=False)
    glyph("icon_share", share)
    glyph("icon_save", path("M100,30 V120 M62,84 L100,122 L138,84", line=stroke(INK, 22))
          + path("M40,124 V164 H160 V124", line=stroke(INK, 18)))
    glyph("icon_restart", path("M150,112 A52,52 0 1 1 130,60", line=stroke(INK, 22))
          + path("M108,40 L146,50 L134,88 Z", fill=INK, line=stroke(INK, 12)))
    glyph("icon_close", line(56, 56, 144, 144, INK, 26) + line(144, 56, 56, 144, INK, 26))


# ---- stickers: the colourful drawings of tabs, board items and squeak items ----

def sticker(name, body, size=180):
    render(name, size, size, body, view=(200, 200))


def eyes(cx, cy, gap, r=7):
    return circle(cx - gap, cy, r, INK, line=False) + circle(cx + gap, cy, r, INK, line=False) + \
        circle(cx - gap + 2, cy - 2.5, r * 0.35, WHITE, line=False) + circle(cx + gap + 2, cy - 2.5, r * 0.35, WHITE, line=False)


def note(x, y, k=1.0, colour=INK):
    g = ellipse(x, y, 16 * k, 12 * k, colour, line=False, extra=f'transform="rotate(-20 {x} {y})"')
    g += line(x + 14 * k, y - 4 * k, x + 14 * k, y - 62 * k, colour, 8 * k)
    g += path(f"M{x + 14 * k},{y - 62 * k} q22,8 24,30", line=stroke(colour, 8 * k))
    return g


def tab_icons():
    barn = path("M30,90 L100,38 L170,90 V170 H30 Z", fill=BERRY)
    barn += rect(72, 110, 56, 60, 4, CREAM) + line(72, 110, 128, 170, INK, 5) + line(128, 110, 72, 170, INK, 5)
    barn += rect(86, 64, 28, 24, 4, CREAM)
    barn += path("M22,96 L100,30 L178,96", line=stroke(INK, 10))
    sticker("tab_icon_0", barn, 120)
    music = note(84, 150, 1.25) + note(130, 126, 0.9, GRAPE)
    sticker("tab_icon_1", circle(100, 100, 84, SKY) + music, 120)
    face = circle(100, 104, 78, SUN)
    face += path("M58,84 q14,-16 28,0 M114,84 q14,-16 28,0", line=stroke(INK, 8))
    face += path("M56,112 Q100,176 144,112 Z", fill=INK, line=stroke(INK, 6))
    face += path("M78,146 Q100,160 122,146 Q100,136 78,146Z", fill=GUM, line=False)
    face += ellipse(40, 88, 8, 14, SKY, line=stroke(INK, 3))
    sticker("tab_icon_2", face, 120)
    bubble = path("M40,40 h120 a22,22 0 0 1 22,22 v58 a22,22 0 0 1 -22,22 h-60 l-34,30 v-30 h-26 "
                  "a22,22 0 0 1 -22,-22 v-58 a22,22 0 0 1 22,-22z", fill=GUM)
    bubble += circle(70, 92, 10, INK, line=False) + circle(100, 92, 10, INK, line=False) + circle(130, 92, 10, INK, line=False)
    sticker("tab_icon_3", bubble, 120)
    sticker("tab_icon_4", circle(100, 100, 84, MINT) + paw(100, 98, 84, FUR), 120)


def farm_icons():
    # Dog: floppy ears, a tongue.
    g = ellipse(44, 92, 22, 46, FUR_DARK, extra='transform="rotate(20 44 92)"')
    g += ellipse(156, 92, 22, 46, FUR_DARK, extra='transform="rotate(-20 156 92)"')
    g += ellipse(100, 104, 58, 62, FUR)
    g += ellipse(100, 136, 34, 26, CREAM)
    g += eyes(100, 94, 22) + ellipse(100, 122, 12, 9, INK, line=False)
    g += path("M92,146 q8,22 16,0", fill=GUM, line=stroke(INK, 4))
    sticker("item_0_0", g)
    # Cat: pointed ears, whiskers.
    g = path("M48,86 L52,26 L94,60 Z", fill=TANGERINE) + path("M152,86 L148,26 L106,60 Z", fill=TANGERINE)
    g += ellipse(100, 108, 66, 58, TANGERINE)
    g += path("M62,70 q10,10 20,0 M118,70 q10,10 20,0", line=stroke(TANGERINE_SHADE, 6))
    g += eyes(100, 104, 24) + path("M92,126 l8,8 l8,-8 z", fill=GUM, line=stroke(INK, 4))
    g += path("M100,134 q-10,12 -20,4 M100,134 q10,12 20,4", line=stroke(INK, 4))
    g += path("M50,120 l-30,-6 M50,132 l-30,6 M150,120 l30,-6 M150,132 l30,6", line=stroke(INK, 4))
    sticker("item_0_1", g)
    # Cow: patches, horns, a pink muzzle.
    g = path("M52,52 q-16,-22 -6,-36 M148,52 q16,-22 6,-36", line=stroke(CREAM_SHADE, 14))
    g += path("M52,52 q-16,-22 -6,-36 M148,52 q16,-22 6,-36", line=stroke(INK, 4))
    g += ellipse(30, 78, 24, 12, WHITE) + ellipse(170, 78, 24, 12, WHITE)
    g += ellipse(100, 96, 58, 60, WHITE)
    g += ellipse(76, 70, 18, 14, INK, line=False) + ellipse(130, 118, 10, 14, INK, line=False)
    g += ellipse(100, 140, 50, 34, PINK)
    g += ellipse(84, 140, 7, 9, INK, line=False) + ellipse(116, 140, 7, 9, INK, line=False)
    g += eyes(100, 90, 26)
    sticker("item_0_2", g)
    # Duck: a white farm duck with an orange bill, side view.
    g = ellipse(108, 136, 64, 40, WHITE)
    g += path("M150,118 q30,-10 34,-32 q-8,30 -24,44", fill=WHITE)
    g += circle(70, 78, 36, WHITE)
    g += path("M36,80 q-28,2 -28,12 q14,12 34,4 z", fill=TANGERINE)
    g += circle(66, 70, 6, INK, line=False)
    g += path("M96,128 q22,18 48,0", line=stroke(INK, 5))
    sticker("item_0_3", g)
    # Pig: snout, ears.
    g = path("M50,70 L44,30 L86,52 Z", fill=GUM) + path("M150,70 L156,30 L114,52 Z", fill=GUM)
    g += ellipse(100, 104, 68, 62, PINK)
    g += ellipse(100, 122, 30, 22, GUM)
    g += ellipse(90, 122, 6, 9, INK, line=False) + ellipse(110, 122, 6, 9, INK, line=False)
    g += eyes(100, 86, 28)
    sticker("item_0_4", g)
    # Rooster: comb, wattle, tail feathers, crowing beak open.
    g = path("M130,150 q40,-20 40,-70 q-6,26 -22,34 q18,-40 2,-70 q-6,44 -34,62", fill=MINT)
    g += ellipse(96, 132, 52, 44, SUN)
    g += path("M70,66 q-6,-26 12,-28 q4,-18 20,-10 q12,-12 22,6 q14,2 8,24 z", fill=BERRY)
    g += ellipse(88, 86, 30, 34, SUN)
    g += path("M60,80 l-30,-8 l26,18 z", fill=TANGERINE) + path("M58,92 l-26,8 l30,0 z", fill=TANGERINE)
    g += path("M66,104 q-6,20 6,22 q8,-6 2,-20 z", fill=BERRY)
    g += circle(86, 78, 6, INK, line=False)
    g += path("M84,172 v20 M108,172 v20", line=stroke(TANGERINE_SHADE, 6))
    sticker("item_0_5", g)


def music_icons():
    # Drum: a tom with sticks.
    g = path("M40,80 V150 a60,22 0 0 0 120,0 V80", fill=BERRY)
    g += ellipse(100, 80, 60, 22, CREAM)
    g += path("M46,100 l28,60 l26,-60 l26,60 l28,-60", line=stroke(SUN, 6))
    g += line(120, 74, 170, 20, WOOD, 10) + line(80, 74, 30, 20, WOOD, 10)
    g += circle(170, 20, 8, CREAM) + circle(30, 20, 8, CREAM)
    sticker("item_1_0", g)
    # Cymbal: a gold disc on a stand, with a shine.
    g = line(100, 96, 100, 176, INK, 8) + path("M70,190 L100,170 L130,190", line=stroke(INK, 8))
    g += ellipse(100, 86, 84, 26, GOLD)
    g += ellipse(100, 80, 14, 6, SUN_SHADE, line=stroke(INK, 4))
    g += path("M40,84 q40,-14 80,-10", line=stroke(WHITE, 6), extra='opacity="0.8"')
    g += path("M20,40 l14,10 M100,20 v16 M180,40 l-14,10", line=stroke(SUN, 8))
    sticker("item_1_1", g)
    # Violin: a waisted wooden body and a long neck with a bow.
    body = ("M100,70 c-26,0 -40,14 -36,30 c2,10 10,12 10,22 c0,10 -14,14 -14,32 c0,22 20,34 40,34 "
            "c20,0 40,-12 40,-34 c0,-18 -14,-22 -14,-32 c0,-10 8,-12 10,-22 c4,-16 -10,-30 -36,-30z")
    g = path(body, fill=WOOD) + rect(94, 14, 12, 70, 4, WOOD_DARK)
    g += path("M86,122 q4,8 0,16 M114,122 q-4,8 0,16", line=stroke(INK, 5))
    g += rect(88, 160, 24, 8, 3, WOOD_DARK) + line(100, 30, 100, 160, CREAM, 2)
    g += line(30, 180, 176, 52, WOOD_DARK, 7) + line(36, 172, 172, 52, CREAM, 3)
    sticker("item_1_2", g)
    # Guitar: a round body with a sound hole, a neck and pegs.
    g = group(circle(0, 30, 48, TANGERINE) + circle(0, -22, 36, TANGERINE) +
              rect(-14, -120, 28, 92, 6, WOOD_DARK) + rect(-22, -138, 44, 28, 8, WOOD_DARK) +
              circle(0, 16, 16, INK, line=False) + rect(-22, 52, 44, 10, 3, WOOD_DARK) +
              line(-6, -116, -6, 56, CREAM, 2) + line(6, -116, 6, 56, CREAM, 2),
              "translate(104,118) rotate(30)")
    sticker("item_1_3", g)
    # Harp: a golden frame with strings.
    g = path("M50,184 L50,30 Q110,20 150,70 Q168,96 170,184 Z", fill="none", line=stroke(INK, 26))
    g += path("M50,184 L50,30 Q110,20 150,70 Q168,96 170,184 Z", fill="none", line=stroke(GOLD, 14))
    for k in range(7):
        x = 66 + k * 15
        top = 40 + k * 7 + (k * k) * 0.6
        g += line(x, top, x, 180, LAVENDER, 3)
    g += rect(40, 176, 140, 14, 6, WOOD)
    sticker("item_1_4", g)
    # Bassoon: a tall wooden tube with a crook and keys.
    g = rect(84, 22, 34, 160, 14, WOOD) + rect(112, 60, 26, 120, 12, WOOD_DARK)
    g += path("M90,40 q-30,-6 -40,24 q-4,16 -20,20", line=stroke(INK, 12))
    g += path("M90,40 q-30,-6 -40,24 q-4,16 -20,20", line=stroke(GOLD, 6))
    for y in (70, 96, 122, 148):
        g += circle(101, y, 6, GOLD, line=stroke(INK, 3))
    g += rect(80, 18, 42, 12, 6, GOLD)
    sticker("item_1_5", g)


def funny_icons():
    # Whoopee cushion: a flat pink cushion, its crimped neck and three puffs of air.
    g = ellipse(86, 130, 72, 44, GUM_SHADE)
    g += ellipse(86, 122, 72, 40, GUM)
    g += path("M150,112 q16,-4 24,-16 l10,8 q-8,16 -28,22 z", fill=GUM)
    g += path("M172,92 l14,12", line=stroke(INK, 5)) + path("M178,88 l12,10", line=stroke(INK, 4))
    g += ellipse(62, 106, 30, 12, WHITE, line=False, extra='opacity="0.5"')
    for cx, cy, r in ((160, 60, 14), (140, 38, 10), (178, 34, 8)):
        g += circle(cx, cy, r, LAVENDER, line=stroke(INK, 4))
    sticker("item_2_0", g)
    # Spring: a coil with bounce marks.
    g = ""
    for k in range(5):
        y = 150 - k * 24
        g += ellipse(100, y, 50, 14, "none", line=stroke(INK, 14)) + ellipse(100, y, 50, 14, "none", line=stroke(SKY, 7))
    g += rect(44, 156, 112, 20, 8, BERRY)
    g += path("M40,40 q-10,-10 -2,-22 M160,40 q10,-10 2,-22 M100,20 v-12", line=stroke(SUN, 8))
    sticker("item_2_1", g)
    # Toilet: a bowl, a tank and a splash.
    g = rect(44, 24, 112, 54, 14, SKY) + rect(120, 36, 22, 10, 4, WHITE)
    g += path("M28,96 h144 q0,58 -50,68 v22 h-44 v-22 q-50,-10 -50,-68z", fill=WHITE)
    g += ellipse(100, 96, 72, 14, SKY_SHADE)
    g += circle(74, 120, 6, SKY, line=False) + circle(128, 128, 4, SKY, line=False)
    sticker("item_2_2", g)
    # Giggle: a face laughing with tears of joy.
    g = circle(100, 100, 80, SUN)
    g += path("M54,80 l22,10 l-22,10 M146,80 l-22,10 l22,10", line=stroke(INK, 8))
    g += path("M52,116 Q100,180 148,116 Z", fill=INK, line=stroke(INK, 6))
    g += path("M76,148 Q100,164 124,148 Q100,140 76,148Z", fill=GUM, line=False)
    g += path("M32,96 q-10,18 0,28 q10,-10 0,-28z", fill=SKY, line=stroke(INK, 3))
    g += path("M168,96 q10,18 0,28 q-10,-10 0,-28z", fill=SKY, line=stroke(INK, 3))
    sticker("item_2_3", g)
    # Slide whistle: a tube, a plunger, and a wavy tune.
    g = rect(20, 110, 120, 34, 14, BERRY) + rect(126, 118, 60, 18, 8, SUN) + rect(178, 108, 14, 38, 6, SUN)
    g += rect(30, 118, 18, 14, 4, INK, line=False)
    g += path("M30,80 q16,-26 32,0 t32,0 t32,0", line=stroke(SKY, 8))
    g += path("M30,80 q16,-26 32,0 t32,0 t32,0", line=stroke(INK, 3))
    sticker("item_2_4", g)
    # Rubber duck: the yellow bath toy.
    g = path("M30,124 q0,56 70,56 q74,0 78,-58 q-30,14 -60,0 z", fill=SUN)
    g += circle(82, 84, 42, SUN)
    g += path("M120,86 q26,-4 36,6 q-12,16 -38,10 z", fill=TANGERINE)
    g += circle(94, 74, 7, INK, line=False) + circle(96, 72, 2.5, WHITE, line=False)
    g += path("M56,138 q26,20 60,4", line=stroke(SUN_SHADE, 7))
    g += ellipse(100, 184, 90, 8, SKY, line=False, extra='opacity="0.8"')
    sticker("item_2_5", g)
    # Air horn: a red can under a white trumpet, blasting sound lines.
    g = rect(26, 96, 58, 86, 14, BERRY) + rect(34, 104, 14, 66, 6, WHITE, line=False, extra='opacity="0.35"')
    g += rect(38, 70, 34, 30, 6, GREY_BLUE) + rect(46, 58, 18, 14, 4, INK, line=False)
    g += path("M70,84 l44,-12 l56,-40 v124 l-56,-40 l-44,-12 z", fill=WHITE)
    g += ellipse(170, 92, 12, 62, CREAM_SHADE)
    g += path("M182,34 q10,-8 14,-20 M186,92 h12 M182,150 q10,8 14,20", line=stroke(SUN, 8))
    sticker("item_2_6", g)
    # Burp: a green face with puffed cheeks, a burst of breath rolling out of its mouth.
    g = circle(84, 106, 70, LEAF) + ellipse(84, 150, 52, 16, LEAF_DARK, line=False, extra='opacity="0.45"')
    g += eyes(84, 82, 24) + path("M46,62 q12,-10 24,-2 M122,62 q-12,-10 -24,-2", line=stroke(INK, 6))
    g += circle(44, 116, 14, GUM, line=False, extra='opacity="0.6"') + circle(124, 116, 14, GUM, line=False, extra='opacity="0.6"')
    g += ellipse(88, 124, 20, 14, INK)
    for cx, cy, r in ((126, 132, 18), (156, 112, 24), (182, 80, 16)):
        g += circle(cx, cy, r, CREAM, line=stroke(INK, 4))
    sticker("item_2_7", g)
    # Scream: a pale face with wide eyes, hands on its cheeks and a long open mouth.
    g = ellipse(100, 100, 58, 80, LAVENDER)
    g += circle(78, 70, 16, WHITE) + circle(122, 70, 16, WHITE) + circle(78, 72, 6, INK, line=False) + circle(122, 72, 6, INK, line=False)
    g += ellipse(100, 128, 18, 34, INK) + ellipse(100, 146, 10, 10, BERRY, line=False)
    g += ellipse(38, 118, 18, 34, LAVENDER) + ellipse(162, 118, 18, 34, LAVENDER)
    g += path("M14,44 l16,10 M10,80 h18 M186,44 l-16,10 M190,80 h-18", line=stroke(SUN, 8))
    sticker("item_2_8", g)


def wild_icons():
    # Lion: a mane of petals around a face.
    g = ""
    for k in range(12):
        a = k * 30
        g += group(ellipse(0, -62, 22, 30, TANGERINE_SHADE), f"translate(100,104) rotate({a})")
    g += circle(100, 104, 58, SUN)
    g += eyes(100, 92, 22) + path("M88,116 h24 l-12,12 z", fill=INK, line=stroke(INK, 4))
    g += path("M100,128 q-12,14 -24,4 M100,128 q12,14 24,4", line=stroke(INK, 4))
    sticker("item_4_0", g)
    # Elephant: big ears and a raised trunk.
    g = ellipse(44, 96, 40, 50, GREY_BLUE) + ellipse(156, 96, 40, 50, GREY_BLUE)
    g += ellipse(44, 96, 24, 32, PINK, line=False) + ellipse(156, 96, 24, 32, PINK, line=False)
    g += ellipse(100, 90, 50, 54, GREY_BLUE)
    g += path("M88,120 q-2,50 24,56 q20,2 24,-24 q-6,10 -18,8 q-8,-4 -6,-40", fill=GREY_BLUE)
    g += eyes(100, 84, 22)
    g += path("M70,132 q-6,14 4,20 M130,132 q6,14 -4,20", line=stroke(WHITE, 8))
    sticker("item_4_1", g)
    # Monkey: brown face with a light mask and round ears.
    g = circle(36, 96, 22, FUR_DARK) + circle(164, 96, 22, FUR_DARK)
    g += circle(36, 96, 11, PINK, line=False) + circle(164, 96, 11, PINK, line=False)
    g += circle(100, 100, 64, FUR_DARK)
    g += path("M100,82 c-12,-22 -44,-16 -42,10 c-14,20 -4,58 42,58 c46,0 56,-38 42,-58 c2,-26 -30,-32 -42,-10z", fill=CREAM_SHADE)
    g += eyes(100, 92, 18) + path("M80,124 q20,18 40,0", line=stroke(INK, 5))
    g += circle(92, 110, 3, INK, line=False) + circle(108, 110, 3, INK, line=False)
    sticker("item_4_2", g)
    # Owl: round eyes, ear tufts, wings.
    g = path("M46,60 L58,20 L84,48 Z", fill=WOOD) + path("M154,60 L142,20 L116,48 Z", fill=WOOD)
    g += ellipse(100, 110, 66, 74, WOOD)
    g += ellipse(100, 134, 40, 44, CREAM)
    g += circle(74, 82, 26, WHITE) + circle(126, 82, 26, WHITE)
    g += circle(76, 84, 12, INK, line=False) + circle(124, 84, 12, INK, line=False)
    g += path("M92,104 l8,14 l8,-14 z", fill=SUN, line=stroke(INK, 4))
    g += path("M84,140 q6,6 12,0 M104,140 q6,6 12,0 M94,156 q6,6 12,0", line=stroke(WOOD, 4))
    sticker("item_4_3", g)
    # Frog: eyes on top, a wide smile.
    g = circle(62, 62, 28, LEAF) + circle(138, 62, 28, LEAF)
    g += ellipse(100, 118, 80, 56, LEAF)
    g += circle(62, 60, 14, WHITE, line=False) + circle(138, 60, 14, WHITE, line=False)
    g += circle(64, 62, 8, INK, line=False) + circle(136, 62, 8, INK, line=False)
    g += path("M50,118 Q100,160 150,118", line=stroke(INK, 6))
    g += ellipse(42, 128, 10, 6, GUM, line=False) + ellipse(158, 128, 10, 6, GUM, line=False)
    sticker("item_4_4", g)
    # Bear: round ears and a muzzle.
    g = circle(50, 52, 26, FUR_DARK) + circle(150, 52, 26, FUR_DARK)
    g += circle(50, 52, 12, FUR, line=False) + circle(150, 52, 12, FUR, line=False)
    g += circle(100, 106, 72, FUR_DARK)
    g += ellipse(100, 132, 34, 28, FUR)
    g += ellipse(100, 120, 14, 10, INK, line=False)
    g += path("M100,130 v10 M88,144 q12,8 24,0", line=stroke(INK, 5))
    g += eyes(100, 92, 28)
    sticker("item_4_5", g)


def squeak_icons():
    # 0 Mouse: the quiet one.
    sticker("squeak_0", squeak_mouse(100, 104, 1.15))
    # 1 Chick: the high one.
    g = circle(100, 112, 62, SUN) + path("M84,52 q6,-24 16,-8 q8,-20 14,4", fill=SUN)
    g += path("M88,112 l12,-10 l12,10 l-12,10 z", fill=TANGERINE)
    g += eyes(100, 92, 22) + path("M42,118 q-18,-4 -20,14 q16,6 24,-4", fill=SUN_SHADE)
    g += path("M158,118 q18,-4 20,14 q-16,6 -24,-4", fill=SUN_SHADE)
    g += path("M84,172 l-6,18 M116,172 l6,18", line=stroke(TANGERINE_SHADE, 6))
    sticker("squeak_1", g)
    # 2 Duck: a pink rubber duck with a bow, seen from the front.
    g = ellipse(100, 146, 70, 40, GUM) + circle(100, 84, 46, GUM)
    g += ellipse(100, 104, 26, 12, TANGERINE) + eyes(100, 78, 18)
    g += path("M100,126 l-26,-14 v28 z M100,126 l26,-14 v28 z", fill=SKY) + circle(100, 126, 7, SKY)
    sticker("squeak_2", g)
    # 3 Bone: a squeaky dog bone.
    bone = ("M52,78 a20,20 0 1 1 20,-26 l56,0 a20,20 0 1 1 20,26 a20,20 0 1 1 -20,26 l-56,0 "
            "a20,20 0 1 1 -20,-26z")
    sticker("squeak_3", group(path(bone, fill=CREAM), "translate(0,22) rotate(-20 100 78)")
            + path("M60,40 l-10,-14 M140,170 l10,14", line=stroke(SUN, 8)))
    # 4 Ball: a striped squeaky ball.
    g = circle(100, 100, 72, SKY)
    g += path("M40,70 Q100,110 160,70", line=stroke(SUN, 18)) + path("M34,118 Q100,160 166,118", line=stroke(GUM, 18))
    g += circle(100, 100, 72, "none") + ellipse(72, 62, 16, 8, WHITE, line=False, extra='opacity="0.7"')
    sticker("squeak_4", g)
    # 5 Crazy: a face with spiral eyes.
    g = circle(100, 100, 78, MINT)
    for cx in (70, 130):
        g += path(f"M{cx},{90} m0,0 a4,4 0 0 1 8,0 a8,8 0 0 1 -16,0 a12,12 0 0 1 24,0 a16,16 0 0 1 -32,0",
                  line=stroke(INK, 5))
    g += path("M62,136 q10,-12 20,0 t20,0 t20,0 t20,0", line=stroke(INK, 6))
    sticker("squeak_5", g)
    # 6 Sleepy: a sleeping moon with a nightcap and Zs.
    g = path("M120,30 a74,74 0 1 0 50,120 a60,60 0 1 1 -50,-120z", fill=SUN)
    g += path("M84,100 q10,8 20,0", line=stroke(INK, 6)) + path("M88,128 q8,4 16,0", line=stroke(INK, 5))
    g += path("M128,40 h26 l-26,26 h26 M160,84 h16 l-16,16 h16", line=stroke(SKY, 7))
    sticker("squeak_6", g)
    # 7 Sneaker: a squeaky shoe.
    g = path("M24,140 v-40 q0,-16 16,-18 l40,-4 q10,22 40,24 q44,4 56,28 v10 z", fill=BERRY)
    g += rect(20, 136, 164, 24, 10, WHITE)
    g += path("M70,88 l10,12 M84,84 l10,12 M98,84 l8,14", line=stroke(WHITE, 6))
    g += path("M160,170 q8,10 20,6 M140,178 q6,12 16,10", line=stroke(SKY, 5))
    sticker("squeak_7", g)
    # 8 Hammer: a toy squeaky hammer.
    g = group(rect(-16, -10, 32, 120, 10, SUN) + rect(-60, -56, 120, 56, 24, BERRY)
              + rect(-64, -52, 20, 48, 8, SKY) + rect(44, -52, 20, 48, 8, SKY),
              "translate(96,92) rotate(-30)")
    g += path("M150,140 l16,-6 M156,160 l18,4", line=stroke(SUN, 7))
    sticker("squeak_8", g)
    # 9 Balloon: the helium one.
    g = path("M100,148 q6,20 -8,40", line=stroke(INK, 4))
    g += ellipse(100, 84, 56, 66, SKY) + path("M92,150 h16 l-8,-10 z", fill=SKY)
    g += ellipse(80, 58, 12, 20, WHITE, line=False, extra='opacity="0.7"')
    g += star(160, 36, 14, SUN, line=stroke(INK, 3)) + star(36, 120, 10, GUM, line=stroke(INK, 3))
    sticker("squeak_9", g)


def squeak_toggles():
    d = 320
    for name, on in (("squeak_toggle_off", False), ("squeak_toggle_on", True)):
        fill, shade = (MINT, MINT_SHADE) if on else (WHITE, LAVENDER)
        body = ""
        if on:
            body += circle(d / 2, d / 2, d / 2 - 2, MINT, line=False, extra='opacity="0.3"')
        body += circle(d / 2, d / 2 + 10, d / 2 - 24, shade, line=False)
        body += circle(d / 2, d / 2, d / 2 - 24, fill, line=False)
        mouse = squeak_mouse(100, 100, 1.0, asleep=not on)
        art = mouse
        if on:
            art += path("M20,60 q-14,40 0,80 M180,60 q14,40 0,80", line=stroke(WHITE, 9))
            art += path("M2,40 q-20,60 0,120 M198,40 q20,60 0,120", line=stroke(WHITE, 7), extra='opacity="0.7"')
        body += group(art, f"translate({d / 2 - 100 * 1.1},{d / 2 - 100 * 1.1}) scale(1.1)")
        render(name, d, d, body)


def results():
    s = 400
    # The mode-0 result: a mystery creature popping out of a sunburst.
    burst = f'<polygon points="{star_points(200, 200, 196, 150, 14)}" fill="{SUN}" {stroke(WHITE, 8)}/>'
    burst += circle(200, 200, 136, TANGERINE, line=False, extra='opacity="0.35"')
    face = path("M48,76 L40,18 L90,50 Z", fill=GUM) + path("M152,76 L160,18 L110,50 Z", fill=GUM)
    face += ellipse(100, 104, 70, 62, LAVENDER)
    face += ellipse(100, 132, 40, 26, CREAM)
    face += circle(72, 92, 18, WHITE) + circle(128, 92, 18, WHITE)
    face += circle(76, 94, 9, INK, line=False) + circle(124, 94, 9, INK, line=False)
    face += ellipse(100, 122, 10, 7, INK, line=False) + path("M86,138 q14,14 28,0", line=stroke(INK, 5))
    face += ellipse(50, 124, 12, 7, GUM, line=False, extra='opacity="0.7"')
    face += ellipse(150, 124, 12, 7, GUM, line=False, extra='opacity="0.7"')
    body = burst + group(face, "translate(50,50) scale(1.5)")
    body += sparkle(60, 70, 22) + sparkle(340, 330, 18) + sparkle(350, 80, 14, SKY)
    render("result_0", s, s, body)
    # The mode-1 result: a crystal ball that tells what the voice says.
    body = radial("glow", [(0, WHITE, 0.9), (0.6, SKY, 0.6), (1, LILAC, 0.0)])
    body += circle(200, 180, 190, "url(#glow)", line=False)
    body += path("M120,300 h160 l26,60 h-212 z", fill=WOOD) + rect(88, 352, 224, 26, 10, WOOD_DARK)
    body += circle(200, 180, 128, SKY, line=stroke(INK, 9))
    body += circle(200, 180, 128, LILAC, line=False, extra='opacity="0.35"')
    body += ellipse(150, 124, 40, 24, WHITE, line=False, extra='opacity="0.7" transform="rotate(-30 150 124)"')
    body += star(228, 196, 40, SUN, line=stroke(INK, 6)) + sparkle(164, 218, 18) + sparkle(250, 130, 12)
    render("result_1", s, s, body)


def mirrored(x, y, rx, ry, fill, turn=0, line=True):
    """Two ellipses mirrored about the middle of a 200-unit drawing, turned by +turn and -turn."""
    def one(cx, t):
        return ellipse(cx, y, rx, ry, fill, line=line, extra=f'transform="rotate({t} {cx} {y})"' if t else "")
    return one(x, turn) + one(200 - x, -turn)


def muzzle_face(head, muzzle, nostrils, eye_y, eye_gap):
    """A head with a muzzle (cx, cy, rx, ry, fill) and its nostrils (x, y, rx, ry), then two eyes."""
    cx, cy, rx, ry, fill = muzzle
    nx, ny, nrx, nry = nostrils
    return head + ellipse(cx, cy, rx, ry, fill) + mirrored(nx, ny, nrx, nry, INK, line=False) + eyes(100, eye_y, eye_gap)


def result_animal_faces():
    """The voice scan's answers, one per result clip (goat, sheep, donkey, turkey, sea lion, horse)."""
    faces = []
    # Goat: curved horns, long ears out to the sides, a little beard.
    g = path("M78,46 q-18,-30 -44,-26 q22,6 30,32", fill=WOOD) + path("M122,46 q18,-30 44,-26 q-22,6 -30,32", fill=WOOD)
    g += mirrored(36, 82, 30, 12, CREAM, 18)
    g += path("M88,150 q12,44 24,0 z", fill=CREAM_SHADE)
    g += muzzle_face(ellipse(100, 100, 50, 62, CREAM), (100, 136, 30, 22, PINK), (90, 134, 5, 7), 90, 22)
    faces.append(g)
    # Sheep: a cloud of wool around a dark, gentle face.
    g = ""
    for k in range(10):
        a = math.radians(k * 36)
        g += circle(100 + 64 * math.cos(a), 100 + 58 * math.sin(a), 30, WHITE)
    g += circle(100, 100, 62, WHITE, line=False)
    g += mirrored(38, 104, 24, 12, FUR_DARK, 24)
    g += ellipse(100, 112, 38, 48, FUR_DARK)
    g += circle(86, 102, 9, WHITE, line=False) + circle(114, 102, 9, WHITE, line=False)
    g += circle(87, 103, 5, INK, line=False) + circle(113, 103, 5, INK, line=False)
    g += path("M90,138 q10,8 20,0", line=stroke(PINK, 5))
    faces.append(g)
    # Donkey: tall ears with pink insides, a pale muzzle, a spiky mane.
    g = mirrored(66, 44, 16, 40, GREY_BLUE, -16) + mirrored(66, 46, 7, 26, PINK, -16, line=False)
    g += path("M84,54 l8,-22 l8,16 l8,-16 l8,22 z", fill=INK, line=stroke(INK, 4))
    g += muzzle_face(ellipse(100, 98, 50, 56, GREY_BLUE), (100, 146, 40, 30, CREAM), (88, 144, 6, 8), 92, 24)
    faces.append(g)
    # Turkey: a fan of feathers, a round brown body, a blue head with a red wattle.
    g = ""
    for k, c in enumerate([BERRY, TANGERINE, SUN, LEAF, SUN, TANGERINE, BERRY]):
        g += group(ellipse(0, -64, 20, 48, c), f"translate(100,118) rotate({-72 + k * 24})")
    g += ellipse(100, 132, 50, 46, WOOD)
    g += ellipse(100, 78, 24, 30, SKY)
    g += path("M92,84 l-14,6 l14,6 z", fill=SUN, line=stroke(INK, 4))
    g += path("M88,94 q-8,22 4,28 q8,-8 2,-26 z", fill=BERRY)
    g += circle(104, 72, 6, INK, line=False)
    g += path("M86,176 v16 M114,176 v16", line=stroke(TANGERINE_SHADE, 6))
    faces.append(g)
    # Sea lion: a sleek head held high, whiskers, a ball balanced on its nose.
    g = path("M56,190 q-10,-80 30,-112 q44,-16 58,24 q10,50 -2,88 z", fill=FUR_DARK)
    g += ellipse(120, 96, 44, 34, FUR_DARK)
    g += ellipse(150, 104, 20, 16, FUR)
    g += ellipse(160, 96, 7, 5, INK, line=False)
    g += path("M150,112 l24,-2 M150,116 l22,6 M146,114 l-6,10", line=stroke(INK, 3))
    g += circle(118, 86, 7, INK, line=False) + circle(120, 84, 2.5, WHITE, line=False)
    g += circle(160, 52, 26, SKY) + path("M136,46 q24,-12 48,0", line=stroke(BERRY, 8))
    g += path("M60,170 q-26,8 -36,24 h40", fill=FUR_DARK)
    faces.append(g)
    # Horse: a long face with a white blaze, a flowing mane.
    g = path("M120,30 q34,20 30,74 q-6,30 -18,40 q20,-46 -12,-96 z", fill=WOOD_DARK)
    g += ellipse(78, 40, 12, 24, FUR, extra='transform="rotate(-14 78 40)"')
    g += ellipse(118, 40, 12, 24, FUR, extra='transform="rotate(14 118 40)"')
    g += path("M60,70 q40,-36 80,0 q8,60 -4,96 q-36,24 -72,0 q-12,-36 -4,-96 z", fill=FUR)
    g += path("M96,56 q6,40 4,74 h10 q-2,-40 -6,-74 z", fill=WHITE, line=False)
    g += ellipse(100, 150, 36, 24, CREAM_SHADE)
    g += ellipse(88, 150, 5, 8, INK, line=False) + ellipse(112, 150, 5, 8, INK, line=False)
    g += path("M82,36 q10,-14 22,-2 q8,-12 18,0", fill=WOOD_DARK)
    g += eyes(100, 96, 24)
    faces.append(g)
    return faces


def result_animals():
    # A sticker for the bonus row and, on a sunburst, the answer of the "Whose voice?" scan.
    s = 400
    for i, face in enumerate(result_animal_faces()):
        sticker(f"animal_{i}", face)
        burst = f'<polygon points="{star_points(200, 200, 196, 150, 14)}" fill="{SUN}" {stroke(WHITE, 8)}/>'
        burst += circle(200, 200, 136, TANGERINE, line=False, extra='opacity="0.35"')
        body = burst + group(face, "translate(50,50) scale(1.5)")
        body += sparkle(60, 70, 22) + sparkle(340, 330, 18) + sparkle(350, 80, 14, SKY)
        render(f"result_animal_{i}", s, s, body)


def confetti():
    # The menu's falling confetti: strips, a dot and a sparkle in the candy colours, one ink edge.
    edge = stroke(INK, 3)
    strip = lambda fill: rect(6, 17, 36, 14, 7, fill, line=edge)
    render("confetti_0", 48, 48, strip(SUN))
    render("confetti_1", 48, 48, strip(GUM))
    render("confetti_2", 48, 48, circle(24, 24, 12, MINT, line=edge))
    render("confetti_3", 48, 48, path("M24,4 Q28,20 44,24 Q28,28 24,44 Q20,28 4,24 Q20,20 24,4Z", fill=SKY, line=edge))
    render("confetti_4", 48, 48, strip(TANGERINE))


def ads():
    # The banner's art: the app's own modes on a bright strip; the words and the "Ad" mark are the app's.
    w, h = 1080, 168
    body = linear("band", [(0, GRAPE), (1, GUM)], x2=1, y2=0)
    body += rect(0, 0, w, h, 0, "url(#band)", line=False)
    rng = Rng(3)
    for k in range(28):
        body += sparkle(rng.between(300, w - 20), rng.between(12, h - 12), rng.between(5, 12), WHITE, 0.45)
    for k, (fill, shade) in enumerate(((MINT, MINT_SHADE), (TANGERINE, TANGERINE_SHADE), (SKY, SKY_SHADE))):
        body += rect(24 + k * 92, 34 + (k % 2) * 8, 84, 84, 22, shade, line=False)
        body += rect(24 + k * 92, 28 + (k % 2) * 8, 84, 84, 22, fill, line=False)
    body += group(squeak_mouse(100, 100, 1.0), "translate(270,6) scale(0.78)")
    body += group(mic(100, 100, 80, WHITE, SKY), "translate(14,22) scale(0.55)")
    body += group(paw(100, 100, 70, SUN), "translate(112,26) scale(0.5)")
    body += group(note(90, 150, 1.2), "translate(200,28) scale(0.48)")
    render("ad_banner", w, h, body)
    # Full-screen house ads: the mascot, the modes and room above and below for the app's words.
    for name, top, bottom, motif in (("ad_interstitial", LILAC, NIGHT, "modes"), ("ad_rewarded", GUM, GRAPE, "gift")):
        w, h = 540, 960
        body = linear("g", [(0, top), (1, bottom)])
        body += rect(0, 0, w, h, 0, "url(#g)", line=False)
        rays = ""
        for k in range(16):
            a0, a1 = math.radians(k * 22.5), math.radians(k * 22.5 + 11)
            rays += (f'<path d="M270,470 L{270 + 700 * math.cos(a0):.0f},{470 + 700 * math.sin(a0):.0f} '
                     f'L{270 + 700 * math.cos(a1):.0f},{470 + 700 * math.sin(a1):.0f} Z" fill="{WHITE}" opacity="0.07"/>')
        body += rays
        body += circle(270, 470, 190, WHITE, line=False, extra='opacity="0.12"')
        if motif == "modes":
            body += group(squeak_mouse(100, 100, 1.0), "translate(130,330) scale(1.4)")
            for k, (fill, x, y, turn) in enumerate(((MINT, 60, 240, -12), (TANGERINE, 390, 250, 10),
                                                    (SKY, 70, 640, 8), (SUN, 380, 650, -10))):
                body += group(rect(-45, -45, 90, 90, 24, fill, line=stroke(WHITE, 6)), f"translate({x + 45},{y + 45}) rotate({turn})")
            body += group(mic(100, 100, 80, WHITE, GUM), f"translate(58,238) scale(0.45)")
            body += group(note(90, 150, 1.2), f"translate(400,250) scale(0.45)")
            # The lower tiles carry the other two modes: the board's pads and the voice scan's paw.
            pads = ""
            for i, fill in enumerate((SUN, GUM, MINT, WHITE)):
                pads += rect(-30 + (i % 2) * 32, -30 + (i // 2) * 32, 28, 28, 7, fill, line=stroke(INK, 4))
            body += group(pads, "translate(115,685) rotate(8)")
            body += group(paw(100, 100, 70, FUR), "translate(378,648) rotate(-10) scale(0.55)")
        else:
            gift = rect(150, 400, 240, 200, 18, BERRY, line=stroke(INK, 8))
            gift += rect(130, 350, 280, 70, 18, BERRY_SHADE, line=stroke(INK, 8))
            gift += rect(250, 350, 40, 250, 0, SUN, line=stroke(INK, 6))
            gift += path("M270,350 q-70,-90 -100,-30 q0,30 100,30 q70,-90 100,-30 q0,30 -100,30", fill=SUN,
                         line=stroke(INK, 6))
            body += gift
            body += star(120, 280, 40, SUN, line=stroke(INK, 5)) + star(430, 300, 30, SUN, line=stroke(INK, 5))
            body += star(440, 640, 24, WHITE, line=False) + star(90, 660, 34, MINT, line=stroke(INK, 5))
        rng = Rng(17 if motif == "modes" else 29)
        for k in range(30):
            x, y, r = rng.between(10, w - 10), rng.between(10, h - 10), rng.between(5, 12)
            # None where the app writes its words: the title near the top, the lines near the bottom.
            if 90 < y < 290 or 730 < y < 905:
                continue
            body += sparkle(x, y, r, (SUN, WHITE, MINT, SKY)[k % 4], 0.8)
        render(name, w, h, body)


def app_icon():
    s = 512
    body = linear("g", [(0, LILAC), (1, NIGHT)], x2=1, y2=1)
    body += rect(0, 0, s, s, 112, "url(#g)", line=False)  # a launcher's rounded square
    body += circle(256, 268, 210, WHITE, line=False, extra='opacity="0.08"')
    body += circle(256, 268, 160, WHITE, line=False, extra='opacity="0.08"')
    body += group(waves(0, 0, 150, SUN, 2, 1, 18) + waves(0, 0, 150, SUN, 2, -1, 18), "translate(256,262) scale(1.0)")
    body += group(squeak_mouse(100, 100, 1.0), "translate(86,78) scale(1.7)")
    body += sparkle(430, 90, 26, SUN) + sparkle(80, 430, 20, MINT) + sparkle(96, 96, 14, WHITE)
    if not only or "app_icon" in only:
        render("app_icon", s, s, body)
        picture = Image.open(os.path.join(OUT, "app_icon.png"))
        picture.save(os.path.join(ROOT, "assets", "icon.png"), optimize=True)


def slider():
    # The squeak player's pitch slider: a lavender track, a sunny fill and a white knob.
    body = rect(2, 2, 236, 44, 16, LAVENDER, line=False)
    render("slider_bar", 240, 48, body, border=[20, 20, 20, 20])
    body = rect(2, 2, 236, 44, 16, SUN, line=False)
    render("slider_fill", 240, 48, body, border=[20, 20, 20, 20])
    body = circle(48, 54, 42, LAVENDER, line=False) + circle(48, 46, 42, WHITE, line=False)
    body += circle(48, 46, 16, SUN, line=stroke(INK, 4))
    render("slider_handle", 96, 100, body)


def bonus_gift():
    # The sound board's bonus element: a wrapped gift with a sunny ribbon and sparkles.
    g = rect(34, 88, 132, 96, 12, BERRY) + rect(24, 62, 152, 38, 12, BERRY_SHADE)
    g += rect(86, 62, 28, 122, 0, SUN) + line(86, 62, 86, 184, INK, 4) + line(114, 62, 114, 184, INK, 4)
    g += path("M100,62 q-46,-54 -62,-16 q0,16 62,16 q46,-54 62,-16 q0,16 -62,16", fill=SUN)
    g += sparkle(24, 30, 14, SUN) + sparkle(182, 120, 10, WHITE) + sparkle(176, 28, 8, MINT)
    render("bonus_gift", 200, 200, g)


def main():
    os.makedirs(OUT, exist_ok=True)
    backgrounds()
    buttons()
    panels()
    tabs()
    lock_icon()
    modes()
    voice_scan()
    slider()
    menu_icons()
    tab_icons()
    farm_icons()
    music_icons()
    funny_icons()
    wild_icons()
    squeak_icons()
    bonus_gift()
    confetti()
    squeak_toggles()
    results()
    result_animals()
    ads()
    app_icon()
    for name, b in sorted(borders.items()):
        print(f"{name}: border {b}")
    if saved:
        subprocess.run(["bash", os.path.join(os.path.dirname(__file__), "optimise-pictures.sh"), *saved], check=True)


if __name__ == "__main__":
    main()
