"""The characters and effects of the later factories' new mechanics, written as templates: the VIP customer
(customers/VIP), the engineer (helpers/Engineer), the machine operator (helpers/Operator), the engineer's
glow (fx/EngineerGlow) and the effect on each machine during his speed-up (fx/SpeedUp). Their bodies are the
helper's humanoid (templates/helpers/Worker.json) in their own colours. Used by tools/factory6 and
tools/factory7; run either to write them again."""

import copy
import json
import os

import scenejson as sj

SKIN = [0.96, 0.78, 0.62, 1]


def _body(content, controller, shirt, pants, hat, extra_head=(), extra_torso=(), speed=1.0):
    """The helper's humanoid body, recoloured: shirt on torso and arms, pants on hips and legs, a hat."""
    with open(os.path.join(content, "templates", "helpers", "Worker.json")) as f:
        worker = json.load(f)
    body = copy.deepcopy(worker["children"][0])
    body["components"] = [{"type": "Animator", "controller": controller, "speed": speed}]

    def walk(o):
        parts = o["components"][0].get("parts", []) if o.get("components") else []
        if o["name"] in ("Hips", "LegL", "LegR"):
            for p in parts:
                p["color"] = pants
        if o["name"] in ("Torso", "ArmL", "ArmR"):
            parts[0]["color"] = shirt
        if o["name"] == "Torso":
            parts[1:] = list(extra_torso)
        if o["name"] == "Head":
            parts[:] = [parts[0]] + list(hat) + list(extra_head)
        for c in o.get("children", []):
            walk(c)

    walk(body)
    return body


def vip(content):
    gold = [1.0, 0.8, 0.2, 1]
    crown = [{"mesh": "cylinder", "position": [0, 0.4, 0], "scale": [0.3, 0.12, 0.3], "color": gold},
             {"mesh": "cone", "position": [0.1, 0.5, 0], "scale": [0.08, 0.12, 0.08], "color": gold},
             {"mesh": "cone", "position": [-0.1, 0.5, 0], "scale": [0.08, 0.12, 0.08], "color": gold},
             {"mesh": "sphere", "position": [0, 0.41, -0.15], "scale": [0.06, 0.06, 0.06], "color": [0.85, 0.15, 0.3, 1]}]
    shades = [{"mesh": "box", "position": [0, 0.22, -0.19], "scale": [0.3, 0.07, 0.03], "color": [0.08, 0.08, 0.1, 1]}]
    sash = [{"mesh": "box", "position": [0, 0.3, -0.16], "scale": [0.12, 0.5, 0.02], "color": [0.85, 0.15, 0.3, 1]},
            {"mesh": "box", "position": [0, 0.5, -0.16], "scale": [0.2, 0.06, 0.03], "color": gold}]
    body = _body(content, "customer", [0.45, 0.15, 0.6, 1], [0.12, 0.1, 0.16, 1], crown, shades, sash)
    return {"name": "VIP", "tag": "Customer", "components": [
        {"type": "VIPCustomer"},
        {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
        {"type": "CapsuleCollider", "isTrigger": True, "radius": 0.4, "height": 1.9, "center": [0, 0.95, 0]}],
        "children": [body]}


def engineer(content):
    helmet = [{"mesh": "sphere", "position": [0, 0.3, 0], "scale": [0.42, 0.26, 0.42], "color": [1.0, 0.85, 0.1, 1]},
              {"mesh": "cylinder", "position": [0, 0.3, 0], "scale": [0.5, 0.03, 0.5], "color": [1.0, 0.85, 0.1, 1]}]
    belt = [{"mesh": "box", "position": [0, 0.05, 0], "scale": [0.52, 0.08, 0.32], "color": [0.35, 0.25, 0.15, 1]},
            {"mesh": "box", "position": [0.18, 0.0, -0.17], "scale": [0.1, 0.14, 0.06], "color": [0.6, 0.6, 0.65, 1]}]
    body = _body(content, "engineer", [0.95, 0.5, 0.12, 1], [0.2, 0.3, 0.55, 1], helmet, (), belt, speed=0.5)
    return {"name": "Engineer", "components": [
        {"type": "NavMeshAgent", "enabled": False, "speed": 3, "acceleration": 20, "angularSpeed": 540,
         "stoppingDistance": 0.3, "radius": 0.35},
        {"type": "EngineerAI", "EngingeerEffect": "/Engineer/Glow", "MachineEffect": "@fx/SpeedUp",
         "arrivalPos": [0, 0, 14]},
        {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
        {"type": "CapsuleCollider", "isTrigger": True, "radius": 0.7, "height": 1.9, "center": [0, 0.95, 0]}],
        "children": [body, {"name": "Glow", "template": "fx/EngineerGlow", "position": [0, 1.0, 0]}]}


def operator(content):
    cap = [{"mesh": "cylinder", "position": [0, 0.36, 0], "scale": [0.4, 0.1, 0.4], "color": [0.2, 0.45, 0.85, 1]},
           {"mesh": "box", "position": [0, 0.33, -0.2], "scale": [0.3, 0.03, 0.14], "color": [0.2, 0.45, 0.85, 1]}]
    apron = [{"mesh": "box", "position": [0, 0.2, -0.16], "scale": [0.4, 0.45, 0.02], "color": [0.3, 0.32, 0.36, 1]}]
    body = _body(content, "operator", [0.25, 0.6, 0.9, 1], [0.22, 0.22, 0.28, 1], cap, (), apron)
    return {"name": "Operator", "components": [{"type": "Worker", "walkingSpeed": 3}], "children": [body]}


def glow():
    return {"name": "EngineerGlow", "components": [
        {"type": "ParticleEffect", "loop": True, "rate": 30, "burst": 0, "lifetime": 0.8, "speed": 1.2,
         "spread": 180, "radius": 0.6, "gravity": 0.8, "size": 0.25, "sizeEnd": 0.0,
         "color": [1.0, 0.95, 0.45, 0.9], "colorEnd": [1.0, 0.7, 0.2, 0.0], "additive": True, "sprite": "star"}]}


def speed_up():
    return {"name": "SpeedUp", "components": [
        {"type": "ParticleEffect", "loop": True, "rate": 14, "burst": 0, "lifetime": 1.0, "speed": 2.0,
         "spread": 25, "radius": 0.9, "gravity": 0.5, "size": 0.3, "sizeEnd": 0.05,
         "color": [1.0, 0.6, 0.15, 0.9], "colorEnd": [1.0, 0.9, 0.3, 0.0], "additive": True, "sprite": "lightning"}]}


def write_templates(content):
    t = os.path.join(content, "templates")
    for rel, root in (("customers/VIP.json", vip(content)), ("helpers/Engineer.json", engineer(content)),
                      ("helpers/Operator.json", operator(content)), ("fx/EngineerGlow.json", glow()),
                      ("fx/SpeedUp.json", speed_up())):
        sj.write(os.path.join(t, rel), sj.dumps_template(root))
