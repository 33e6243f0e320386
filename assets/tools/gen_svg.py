#!/usr/bin/env python3
"""Writes the drawings that are many variations of one piece: the buttons,
the clock digits, the level badges, the bird's wing frames, the flock's wing
frames, the level-complete animation and the lightning frames of the opening
scene. Usage: gen_svg.py SOURCE_DIR OUT_DIR"""

import math
import os
import sys

FONT = "Leckerli One"

SRC, OUT = sys.argv[1], sys.argv[2]
os.makedirs(OUT, exist_ok=True)

with open(os.path.join(SRC, "shared.defs")) as f:
    SHARED = f.read()


def write(name, w, h, body, defs=""):
    with open(os.path.join(OUT, name + ".svg"), "w") as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
                f'viewBox="0 0 {w} {h}">\n<defs>{defs}</defs>\n{body}\n</svg>\n')


# --- Buttons: 183 by 30, the whole image is the hot spot. -------------------
# Normal: a green wooden plank. Hovered: lit up in sunny yellow with a glow.

BUTTONS = {
    "back": "Back", "exit": "Exit", "best": "Best times", "play": "Play",
    "next": "Next level", "replay": "Replay",
}


def button(label, lit):
    if lit:
        top, bottom, edge, ink, shine = "#fff6a8", "#ffc21a", "#8a4b00", "#6b2a00", "#ffffff"
    else:
        top, bottom, edge, ink, shine = "#6fc25a", "#2f7d32", "#173d18", "#ffffff", "#b8f0a0"
    defs = (f'<linearGradient id="g" x1="0" y1="0" x2="0" y2="1">'
            f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/>'
            f'</linearGradient>')
    shadow = "#000000" if not lit else "#ffffff"
    body = f'''<rect x="1" y="1" width="181" height="28" rx="13" fill="url(#g)" stroke="{edge}" stroke-width="2"/>
<rect x="8" y="4" width="167" height="7" rx="3.5" fill="{shine}" opacity="0.45"/>
<text x="92.5" y="23" text-anchor="middle" font-family="{FONT}" font-size="21" fill="{shadow}" opacity="0.35" dx="1" dy="1">{label}</text>
<text x="92.5" y="23" text-anchor="middle" font-family="{FONT}" font-size="21" fill="{ink}">{label}</text>'''
    if lit:
        body += '\n<circle cx="14" cy="15" r="4" fill="#ffffff"/><circle cx="169" cy="15" r="4" fill="#ffffff"/>'
    return body, defs


for key, label in BUTTONS.items():
    for lit in (False, True):
        body, defs = button(label, lit)
        write(f"button_{key}{'_lit' if lit else ''}", 183, 30, body, defs)


# --- Clock digits: 16 by 20, bright on the clock's dark face. ---------------
# The clock puts the tens of the seconds 3 pixels right of the separator's
# left edge, so a digit's ink keeps 3 columns clear on its left (and as many
# on its right, to stay centred): the separator stands in the gap.

for d in range(10):
    write(f"digit{d}", 16, 20, f'''<text x="8" y="17" text-anchor="middle" font-family="{FONT}" font-size="17"
 fill="#ffe14a" stroke="#7a3c00" stroke-width="1.2" paint-order="stroke">{d}</text>''')


# --- Level badges: a signboard at (680,505), below the chicks' band. -------

for level in (1, 2, 3):
    eggs = "".join(
        f'<use href="#egg" x="{55 + 22 * (i - (level - 1) / 2) - 8:.0f}" y="37" width="16" height="21"/>'
        for i in range(level))
    write(f"badge{level}", 110, 62, f'''<rect x="2" y="2" width="106" height="58" rx="10" fill="#a0642a" stroke="#3b220a" stroke-width="3"/>
<rect x="7" y="7" width="96" height="48" rx="7" fill="none" stroke="#c98a46" stroke-width="2"/>
<text x="55" y="32" text-anchor="middle" font-family="{FONT}" font-size="25" fill="#fff3c0">Level {level}</text>
{eggs}''', SHARED)


# --- The level-3 bird: 50 by 44, facing left, two wing frames. -------------

def bird(wing_up):
    wing = ("M26 22 C22 8 30 0 42 2 C38 10 36 16 34 24 Z" if wing_up
            else "M26 24 C24 34 30 42 42 42 C38 36 36 30 34 24 Z")
    return f'''<path d="M30 22 C38 16 48 18 49 14 C46 24 42 30 32 32 Z" fill="#2b50c8" stroke="#101a40" stroke-width="1.5"/>
<ellipse cx="22" cy="25" rx="15" ry="11" fill="#3d6cf0" stroke="#101a40" stroke-width="1.5"/>
<ellipse cx="21" cy="29" rx="9" ry="5" fill="#dfe8ff"/>
<circle cx="12" cy="18" r="9" fill="#3d6cf0" stroke="#101a40" stroke-width="1.5"/>
<path d="M8 10 L11 3 L14 10 Z" fill="#2b50c8" stroke="#101a40" stroke-width="1"/>
<path d="M4 17 L-1 21 L5 23 Z" fill="#ff9a1a" stroke="#7a3c00" stroke-width="1"/>
<circle cx="10" cy="16" r="3.4" fill="#ffffff"/><circle cx="9.2" cy="16.4" r="1.8" fill="#000000"/>
<path d="M6 12 L13 13.5" stroke="#101a40" stroke-width="1.6" stroke-linecap="round"/>
<path d="{wing}" fill="#2b50c8" stroke="#101a40" stroke-width="1.5"/>
<path d="M18 35 L16 40 M24 35 L24 40" stroke="#ff9a1a" stroke-width="2" stroke-linecap="round"/>'''


write("bird1", 50, 44, bird(True))
write("bird2", 50, 44, bird(False))


# --- The opening scene's flock: three frames, flying right. ----------------
# fly1 wings up, fly2 wings at rest (held between beats), fly3 wings down.

def flyer(wing):
    # A white dove flying right; the wing hinges at its shoulder (28,19).
    return f'''<path d="M9 19 L1 14 L3 20 L0 26 L9 23 Z" fill="#eef2f8" stroke="#2a3048" stroke-width="1.2" stroke-linejoin="round"/>
<ellipse cx="20" cy="21" rx="13" ry="7" fill="#ffffff" stroke="#2a3048" stroke-width="1.3"/>
<circle cx="34" cy="16" r="6.5" fill="#ffffff" stroke="#2a3048" stroke-width="1.3"/>
<path d="M40 14 L44 17 L40 19.5 Z" fill="#ffa020" stroke="#6b3a00" stroke-width="0.8"/>
<circle cx="36" cy="14.5" r="1.5" fill="#000000"/>
<path d="{wing}" fill="#dfe6f2" stroke="#2a3048" stroke-width="1.3" stroke-linejoin="round"/>
<path d="{wing}" fill="none" stroke="#b8c4d8" stroke-width="0.8" transform="translate(1.5 1.5) scale(0.94)"/>'''


write("fly1", 45, 38, flyer("M29 19 C28 10 22 3 9 1 C12 6 12 10 11 13 C15 15 17 18 18 22 Z"))  # wings up
write("fly2", 45, 38, flyer("M29 19 C24 14 14 13 3 15 C8 18 10 20 9 22 C13 23 16 23 18 22 Z"))  # at rest
write("fly3", 45, 38, flyer("M29 20 C27 28 20 34 10 37 C13 32 13 28 12 25 C15 24 17 23 18 22 Z"))  # wings down


# --- The level-complete animation: a hen hopping for joy. -------------------
# Frame 0 shows once; frames 1..N-1 loop, so they run once round a cycle and
# the last joins the first smoothly.

FRAMES = 16


def hen(lift, flap):
    wing_tip = 10 + 22 * flap
    return f'''<g transform="translate(126 {112 - lift:.1f}) scale(1.3)">
<ellipse cx="0" cy="0" rx="40" ry="32" fill="#ffffff" stroke="#5a3a10" stroke-width="3"/>
<path d="M30 -14 C46 -30 52 -10 40 4 Z" fill="#ffffff" stroke="#5a3a10" stroke-width="3"/>
<circle cx="-26" cy="-30" r="18" fill="#ffffff" stroke="#5a3a10" stroke-width="3"/>
<path d="M-36 -46 C-34 -58 -26 -52 -25 -48 C-22 -60 -12 -54 -15 -44 Z" fill="#e8262a" stroke="#7a1010" stroke-width="2"/>
<path d="M-44 -32 L-56 -26 L-43 -22 Z" fill="#ffb020" stroke="#6b3a00" stroke-width="2"/>
<path d="M-40 -20 C-44 -12 -36 -10 -36 -18 Z" fill="#e8262a"/>
<circle cx="-30" cy="-34" r="3.5" fill="#000000"/><circle cx="-31" cy="-35.5" r="1.2" fill="#ffffff"/>
<path d="M-4 -6 C10 {-6 - wing_tip:.1f} 26 {-10 - wing_tip:.1f} 30 {-4 - wing_tip:.1f} C24 6 10 10 -4 6 Z" fill="#f4ead8" stroke="#5a3a10" stroke-width="3"/>
<path d="M-10 30 L-12 {44 + lift * 0.2:.1f} M8 30 L10 {44 + lift * 0.2:.1f}" stroke="#ff9a1a" stroke-width="4" stroke-linecap="round"/>
</g>'''


def sparkles(phase):
    # A ring of sparkles twinkling in place, each a little after the last.
    out = []
    for i in range(9):
        a = 2 * math.pi * i / 9
        x, y = 120 + 94 * math.cos(a), 84 + 66 * math.sin(a)
        s = 7 + 8 * (0.5 + 0.5 * math.sin(2 * math.pi * (phase + i / 9)))
        colour, edge = (("#ffc800", "#b07000"), ("#ff3c96", "#a0104a"), ("#1ea8ff", "#0a5a9a"))[i % 3]
        out.append(f'<path d="M{x:.1f} {y - s:.1f} L{x + s * 0.35:.1f} {y:.1f} L{x:.1f} {y + s:.1f} '
                   f'L{x - s * 0.35:.1f} {y:.1f} Z M{x - s:.1f} {y:.1f} L{x:.1f} {y + s * 0.35:.1f} '
                   f'L{x + s:.1f} {y:.1f} L{x:.1f} {y - s * 0.35:.1f} Z" fill="{colour}" '
                   f'stroke="{edge}" stroke-width="1" stroke-linejoin="round"/>')
    return "\n".join(out)


def vignette(inner):
    return f'''<rect x="0" y="0" width="240" height="180" fill="#5a3a10"/>
<rect x="4" y="4" width="232" height="172" fill="url(#sky)"/>
<ellipse cx="120" cy="176" rx="150" ry="30" fill="#5cb84a"/>
<ellipse cx="120" cy="168" rx="56" ry="9" fill="#3f8f34"/>
{inner}
<rect x="2" y="2" width="236" height="176" fill="none" stroke="#3b220a" stroke-width="4"/>'''


SKY = ('<linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">'
       '<stop offset="0" stop-color="#7ec8ff"/><stop offset="1" stop-color="#d8f0ff"/></linearGradient>')

write("joy00", 240, 180, vignette(hen(0, 0)), SKY)
for k in range(1, FRAMES):
    phase = (k - 1) / (FRAMES - 1)
    lift = 14 * math.sin(math.pi * phase) ** 2   # one hop a loop
    flap = 0.5 - 0.5 * math.cos(2 * math.pi * phase)  # one wing beat
    write(f"joy{k:02d}", 240, 180, vignette(sparkles(phase) + hen(lift, flap)), SKY)


# --- The opening scene's lightning: the scene lit, then fading. -------------

SHARED += f'<symbol id="bird" viewBox="0 0 50 44">{bird(True)}</symbol>\n'


def hand_drawn(name):
    with open(os.path.join(SRC, name)) as f:
        return f.read().replace("<!-- shared -->", SHARED)


for name in sorted(os.listdir(SRC)):
    if name.endswith(".svg") and name != "intro.svg":
        with open(os.path.join(OUT, name), "w") as f:
            f.write(hand_drawn(name))

scene = hand_drawn("intro.svg")

BOLT = ('<path d="M560 0 L534 62 L552 64 L520 132 L540 134 L500 214 L556 120 L536 118 L570 52 '
        'L552 50 L584 0 Z" fill="#fffbe0" stroke="#ffffff" stroke-width="3"/>')
for name, glow, bolt in (("intro", 0.0, False), ("intro_flash", 0.6, True),
                         ("intro_fade1", 0.38, False), ("intro_fade2", 0.18, False)):
    # Screen blending lightens the scene without washing its colours out.
    flash = (f'<rect width="800" height="600" fill="#dce8ff" opacity="{glow}" '
             f'style="mix-blend-mode:screen"/>' if glow else "")
    with open(os.path.join(OUT, name + ".svg"), "w") as f:
        f.write(scene.replace("<!-- lightning -->", BOLT if bolt else "")
                .replace("<!-- flash -->", flash))
