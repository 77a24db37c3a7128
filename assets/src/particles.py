"""Particle descriptions (particle-designer property lists) and their textures."""

import base64
import gzip
import io
import os
import subprocess
import tempfile

from artlib import svg_doc, circle, path, rad_grad, star, f

# textures: soft dot, sparkle star, water droplet, warm puff
TEXTURES = {
    "particle_drop.png": (24, 32, lambda: (
        path("M12 2 C20 13 22 18 22 21 A10 10 0 0 1 2 21 C2 18 4 13 12 2 Z", "url(#d)", None) +
        circle(8, 20, 2.5, "#ffffff", None, opacity=0.9),
        rad_grad("d", 0.5, 0.6, 0.6, [(0, "#ffffff"), (1, "#9fdcff", 0.9)]))),
    "particle_puff.png": (32, 32, lambda: (
        circle(16, 16, 15, "url(#p)", None),
        rad_grad("p", 0.5, 0.5, 0.5, [(0, "#ffffff", 0.95), (0.5, "#ffffff", 0.55), (1, "#ffffff", 0)]))),
}

STAR_TEX = (32, 32, lambda: (
    circle(16, 16, 15, "url(#s)", None) +
    path("M16 1 Q18 14 31 16 Q18 18 16 31 Q14 18 1 16 Q14 14 16 1 Z", "#ffffff", None),
    rad_grad("s", 0.5, 0.5, 0.5, [(0, "#ffffff", 0.9), (0.4, "#ffffff", 0.35), (1, "#ffffff", 0)])))


def _svg(spec):
    w, h, fn = spec
    body, defs = fn()
    return w, h, svg_doc(w, h, body, defs)


def textures():
    out = []
    for name, spec in TEXTURES.items():
        w, h, svg = _svg(spec)
        out.append((name, w, h, svg))
    return out


def star_png_bytes(svg_dir):
    w, h, svg = _svg(STAR_TEX)
    p = os.path.join(svg_dir, "particle_star_embedded.svg")
    with open(p, "w") as fh:
        fh.write(svg)
    return subprocess.run(["rsvg-convert", "-w", str(w), "-h", str(h), p], check=True,
                          stdout=subprocess.PIPE).stdout


def gz_b64(data):
    buf = io.BytesIO()
    with gzip.GzipFile(fileobj=buf, mode="wb", mtime=0, compresslevel=9, filename="") as gz:
        gz.write(data)
    return base64.b64encode(buf.getvalue()).decode("ascii")


BASE = dict(
    maxParticles=50, duration=0.2, emitterType=0, angle=90, angleVariance=360,
    speed=220, speedVariance=60, gravityx=0, gravityy=0, radialAcceleration=0, radialAccelVariance=0,
    tangentialAcceleration=0, tangentialAccelVariance=0, particleLifespan=0.5, particleLifespanVariance=0.2,
    startParticleSize=28, startParticleSizeVariance=10, finishParticleSize=6, finishParticleSizeVariance=4,
    startColorRed=1, startColorGreen=0.95, startColorBlue=0.5, startColorAlpha=1,
    startColorVarianceRed=0, startColorVarianceGreen=0.05, startColorVarianceBlue=0.4, startColorVarianceAlpha=0,
    finishColorRed=1, finishColorGreen=0.6, finishColorBlue=0.9, finishColorAlpha=0,
    finishColorVarianceRed=0, finishColorVarianceGreen=0.2, finishColorVarianceBlue=0.1, finishColorVarianceAlpha=0,
    sourcePositionx=0, sourcePositiony=0, sourcePositionVariancex=8, sourcePositionVariancey=8,
    rotationStart=0, rotationStartVariance=180, rotationEnd=180, rotationEndVariance=180,
    maxRadius=0, maxRadiusVariance=0, minRadius=0, minRadiusVariance=0, rotatePerSecond=0,
    rotatePerSecondVariance=0, blendFuncSource=770, blendFuncDestination=1, positionType=0,
    yCoordFlipped=1, configName="",
)


def systems(star_data):
    tool = dict(BASE, configName="ToolCompleteParticle", maxParticles=50, duration=0.2, speed=240,
                speedVariance=60, particleLifespan=0.5, particleLifespanVariance=0.2,
                textureFileName="ToolCompleteParticle_star.png", textureImageData=star_data)
    phase = dict(BASE, configName="PhaseCompleteParticle", maxParticles=160, duration=1.5, emitterType=1,
                 maxRadius=10, maxRadiusVariance=5, minRadius=260, minRadiusVariance=60, rotatePerSecond=90, rotatePerSecondVariance=40,
                 particleLifespan=1.1, particleLifespanVariance=0.3, startParticleSize=36,
                 startParticleSizeVariance=14, startColorVarianceRed=0.3, startColorVarianceGreen=0.5,
                 startColorVarianceBlue=0.5, textureFileName="PhaseCompleteParticle_star.png",
                 textureImageData=star_data)
    water = dict(startColorRed=0.75, startColorGreen=0.9, startColorBlue=1, startColorAlpha=0.95,
                 startColorVarianceRed=0.1, startColorVarianceGreen=0.05, startColorVarianceBlue=0,
                 startColorVarianceAlpha=0.05, finishColorRed=0.55, finishColorGreen=0.8, finishColorBlue=1,
                 finishColorAlpha=0.5, finishColorVarianceRed=0, finishColorVarianceGreen=0,
                 finishColorVarianceBlue=0, finishColorVarianceAlpha=0, blendFuncSource=770,
                 blendFuncDestination=771, rotationStart=0, rotationStartVariance=0, rotationEnd=0,
                 rotationEndVariance=0)
    stream = dict(BASE, **water)
    stream.update(configName="shower_view1_particle", maxParticles=90, duration=-1, angle=270, angleVariance=10,
                  speed=550, speedVariance=40, gravityy=-300, particleLifespan=0.8, particleLifespanVariance=0.05,
                  startParticleSize=18, startParticleSizeVariance=6, finishParticleSize=14,
                  finishParticleSizeVariance=4, sourcePositionVariancex=34, sourcePositionVariancey=2,
                  positionType=2, textureFileName="particle_drop.png")
    spray = dict(BASE, **water)
    spray.update(configName="change_shower_new 2", maxParticles=50, duration=-1, angle=-50, angleVariance=12,
                 speed=260, speedVariance=40, gravityy=-150, particleLifespan=0.5, particleLifespanVariance=0.1,
                 startParticleSize=16, startParticleSizeVariance=6, finishParticleSize=10,
                 finishParticleSizeVariance=4, sourcePositionVariancex=10, sourcePositionVariancey=10,
                 positionType=2, textureFileName="particle_drop.png")
    air = dict(BASE, configName="drug_spray_particle", maxParticles=40, duration=-1, angle=187, angleVariance=14,
               speed=220, speedVariance=40, particleLifespan=0.6, particleLifespanVariance=0.1,
               startParticleSize=22, startParticleSizeVariance=8, finishParticleSize=56,
               finishParticleSizeVariance=12, startColorRed=1, startColorGreen=0.85, startColorBlue=0.7,
               startColorAlpha=0.7, startColorVarianceRed=0, startColorVarianceGreen=0.05,
               startColorVarianceBlue=0.1, finishColorRed=1, finishColorGreen=0.95, finishColorBlue=0.9,
               finishColorAlpha=0, finishColorVarianceGreen=0, finishColorVarianceBlue=0,
               sourcePositionVariancex=4, sourcePositionVariancey=10, blendFuncSource=770,
               blendFuncDestination=771, positionType=2, textureFileName="particle_puff.png")
    return {"ToolCompleteParticle.plist": tool, "PhaseCompleteParticle.plist": phase,
            "shower_view1_particle.plist": stream, "change_shower_new 2.plist": spray,
            "drug_spray_particle.plist": air}


INT_KEYS = {"maxParticles", "emitterType", "blendFuncSource", "blendFuncDestination", "positionType",
            "yCoordFlipped"}


def plist(d):
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
           '<plist version="1.0">', '<dict>']
    for k in sorted(d):
        v = d[k]
        out.append("\t<key>%s</key>" % k)
        if isinstance(v, str):
            out.append("\t<string>%s</string>" % v)
        elif k in INT_KEYS:
            out.append("\t<integer>%d</integer>" % v)
        else:
            out.append("\t<real>%s</real>" % repr(float(v)))
    out += ["</dict>", "</plist>", ""]
    return "\n".join(out)


def build(out_dir):
    svg_dir = os.path.join(os.path.dirname(os.path.abspath(__file__)), "svg")
    os.makedirs(svg_dir, exist_ok=True)
    data = gz_b64(star_png_bytes(svg_dir))
    for name, d in systems(data).items():
        with open(os.path.join(out_dir, name), "w", encoding="utf-8") as fh:
            fh.write(plist(d))
    print("particles: 5")
