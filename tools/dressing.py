"""Pieces of a factory's look shared by the scene generators: the tiled floor, walls with a trim and
windows, the factory canvas copy with its game-flow bindings, and the props from content/templates/props.
Everything here is drawn only (no collider, no navigation obstacle) except what a floor or a wall needs."""

WALL = [0.93, 0.9, 0.84, 1]
TRIM = [0.36, 0.55, 0.78, 1]
GLASS = [0.55, 0.78, 0.95, 1]
WOOD = [0.66, 0.49, 0.3, 1]


def floor_renderer(width, depth, color, extra=()):
    """The floor's look: a slab of 2 m tiles (top at y = 0) and any painted areas on it."""
    parts = [{"mesh": "box", "position": [0, -0.5, 0], "scale": [width, 1, depth], "color": color,
              "texture": 3, "uvScale": [width / 2, depth / 2]}]
    return {"type": "MeshRenderer", "parts": parts + list(extra), "castShadows": False}


def floor(width, depth, color, extra=()):
    """A walkable floor of width x depth centred on the origin, top at y = 0."""
    return {"name": "Floor", "components": [
        {"type": "BoxCollider", "center": [0, -0.5, 0], "size": [width, 1, depth]},
        {"type": "NavMeshSurface", "size": [width, 0, depth]},
        floor_renderer(width, depth, color, extra)]}


def wall_renderer(size, windows=(), color=WALL, trim=TRIM):
    """A wall box of `size` (centred, 2 high) with a trim along its top and, on a wall along x, windows
    on its -z face (the face the camera sees on the far wall) at the given x positions."""
    sx, sy, sz = size
    parts = [{"mesh": "box", "position": [0, 0, 0], "scale": [sx, sy, sz], "color": color},
             {"mesh": "box", "position": [0, sy / 2 + 0.05, 0], "scale": [sx + 0.1, 0.12, sz + 0.1], "color": trim}]
    face = -sz / 2 - 0.02
    for x in windows:
        parts.append({"mesh": "box", "position": [x, 0.2, face], "scale": [3, 1, 0.06], "color": GLASS, "emission": 0.25})
        parts.append({"mesh": "box", "position": [x, 0.2, face - 0.03], "scale": [0.08, 1, 0.05], "color": [1, 1, 1, 1]})
    return {"type": "MeshRenderer", "parts": parts}


def wall(name, position, size, windows=(), color=WALL, trim=TRIM):
    return {"name": name, "position": position, "components": [
        {"type": "BoxCollider", "size": size},
        {"type": "NavMeshObstacle", "size": size},
        wall_renderer(size, windows, color, trim)]}


def hall_walls(width, depth, thickness=0.5, windows=(), color=WALL, trim=TRIM):
    """Four walls round a width x depth floor, their inner faces on its edges."""
    hx, hz = width / 2 + thickness / 2, depth / 2 + thickness / 2
    return [wall("WallN", [0, 1, hz], [width + 2 * thickness, 2, thickness], windows, color, trim),
            wall("WallS", [0, 1, -hz], [width + 2 * thickness, 2, thickness], (), color, trim),
            wall("WallE", [hx, 1, 0], [thickness, 2, depth + 2 * thickness], (), color, trim),
            wall("WallW", [-hx, 1, 0], [thickness, 2, depth + 2 * thickness], (), color, trim)]


def pallet_part():
    """A wooden pallet under a pile of loose items (a Bulk stack grows forward and right of its origin)."""
    return {"mesh": "box", "position": [1.0, 0.06, 1.0], "scale": [4.0, 0.12, 4.0], "color": WOOD,
            "texture": 1, "uvScale": [8, 1]}


def desk_middle(width):
    """A plain piece of shop desk, to join two counters' desks."""
    return {"type": "MeshRenderer", "parts": [
        {"mesh": "roundedbox", "position": [0, 0.45, 0], "scale": [width, 0.9, 0.8], "color": [0.72, 0.47, 0.3, 1]},
        {"mesh": "box", "position": [0, 0.93, 0], "scale": [width + 0.1, 0.1, 0.95], "color": [0.93, 0.86, 0.74, 1]},
        {"mesh": "box", "position": [0, 0.55, -0.41], "scale": [width + 0.02, 0.18, 0.02], "color": [0.9, 0.35, 0.3, 1]}]}


def click(target, component, operation, argument=""):
    b = {"target": target, "component": component, "operation": operation}
    if argument:
        b["argument"] = argument
    return b


def factory_canvas(boosts=False, balloon=False, double_income_wait=None):
    """The factory's screen canvas (templates/ui/FactoryCanvas) with the buttons that call the game flow
    bound to the scene's /GameManager. With `boosts` the double-income button is switched on and the
    money briefcase's menu is bound (the game flow's RVMoneyPanel: see BOOST_FLOW); with `balloon` the
    parachute button is bound (BALLOON_FLOW). `double_income_wait` (seconds) sets how long the double-income
    button waits before each appearance, where the component's default would make the boost too frequent."""
    setters = {
        "MapButton": {"Button": {"onClick": [click("/GameManager", "GameManager", "ShowMap")]}},
        "WinPanel/Next": {"Button": {"onClick": [click("/GameManager", "GameManager", "NextLevel")]}},
        # The offer panels: each closes through its skip (the close button skips too), so none stays frozen.
        "VIPPanel/Card/Take": {"Button": {"onClick": [click("/GameManager", "GameManager", "BtnTakeVip")]}},
        "VIPPanel/Card/Skip": {"Button": {"onClick": [click("/GameManager", "GameManager", "BtnSkipVip")]}},
        "VIPPanel/Card/Close": {"Button": {"onClick": [click("/GameManager", "GameManager", "BtnSkipVip")]}},
        "MachinesSpeedUpPanel/Card/Take": {"Button": {"onClick": [click("/GameManager", "GameManager", "BtnTakeMSU")]}},
        "MachinesSpeedUpPanel/Card/Skip": {"Button": {"onClick": [click("/GameManager", "GameManager", "BtnSkipMSU")]}},
        "MachinesSpeedUpPanel/Card/Close": {"Button": {"onClick": [click("/GameManager", "GameManager", "BtnSkipMSU")]}}}
    if boosts:
        setters.update({
            "DoubleIncome": {"active": True} if double_income_wait is None else
            {"active": True, "RVDoubleIncomeControl": {"appearTime": double_income_wait}},
            "RVMoneyPanel/Take": {"Button": {"onClick": [click("/GameManager", "GameManager", "BtnTakeRVMoney")]}},
            "RVMoneyPanel/Skip": {"Button": {"onClick": [click("/GameManager", "GameManager", "BtnSkipRVMoney")]}}})
    if balloon:
        setters["ParachuteButton"] = {"Button": {"onClick": [click("/GameManager", "GameManager",
                                                                 "ParachuteButtonPressed")]}}
    return {"name": "Canvas", "template": "ui/FactoryCanvas", "set": setters}


# The game flow's fields for a factory with the boosts (factory_canvas(boosts=True) and a props/Briefcase)
# and for one with the timed balloon's spot (factory_canvas(balloon=True)).
BOOST_FLOW = {"RVMoneyPanel": "/Canvas/RVMoneyPanel"}
BALLOON_FLOW = {"ParachuteButton": "/Canvas/ParachuteButton"}


def game_manager(extra_flow=None):
    """The game flow and wallet object, wired to the factory canvas and the map panel."""
    flow = {"WinPanel": "/Canvas/WinPanel", "BonusPanel": "/Canvas/BonusPanel",
            "WellDonePanel": "/Canvas/WellDonePanel", "MapPanel": "/MapPanel", "MapButton": "/Canvas/MapButton",
            "VIPPanel": "/Canvas/VIPPanel", "MachinesSpeedUpPanel": "/Canvas/MachinesSpeedUpPanel",
            "MSUCounterObj": "/Canvas/MSUCounter", "MSUCountDownText": "/Canvas/MSUCounter/Text",
            "EquipmentPanel": "/Canvas/EquipmentPanel"}
    flow.update(extra_flow or {})
    return {"name": "GameManager", "template": "GameManagerTables",
            "components": [dict({"type": "GameManager"}, **flow),
                           {"type": "MoneyManager", "moneyText": "/Canvas/Money/Text"}]}


def camera(background=(0.62, 0.8, 0.93, 1)):
    """The tilted camera. Its position in the scene is the offset it keeps from the player (the camera
    takes it as its offset at start): 18 up and 16 back at 50 degrees puts the player mid-picture. The view
    scales frame the hall close enough that the character stands about 7% of the window's height, in a
    portrait phone and a landscape desktop window alike."""
    return {"name": "Main Camera", "tag": "MainCamera", "position": [0, 18, -16], "rotation": [50, 0, 0],
            "components": [{"type": "Camera", "portraitViewScale": 0.75, "landscapeViewScale": 0.68,
                            "backgroundColor": list(background)},
                           {"type": "MultipleTargetsCamera", "offset": [0, 18, -16], "cam": "/Main Camera",
                            "gameManager": "/GameManager"}]}


def prop(template, name, position, rotation=None, scale=None):
    o = {"name": name, "template": "props/" + template, "position": position}
    if rotation is not None:
        o["rotation"] = rotation
    if scale is not None:
        o["scale"] = scale
    return o


def outside(depth, width):
    """Grass all round at y = -1.02, the pavement and road in front of the south wall."""
    # The template fits a 30 x 30 hall: its pavement ends 1 m off a south wall at z = -16.
    shift = -(depth - 30) / 2
    o = prop("Outside", "Outside", [0, -1.02, shift])
    if width > 38:
        o["scale"] = [round(width / 38, 3), 1, 1]
    return o


def trees(width, depth, count_per_side=3):
    """Trees round the hall outside its walls, sizes varied; none in front of the south wall (the road
    side the camera looks across)."""
    out = []
    hx, hz = width / 2, depth / 2
    sizes = [1.1, 1.3, 1.0, 1.2, 0.9, 1.15]
    k = 0
    for side in (-1, 1):
        for i in range(count_per_side):
            z = -hz + 4 + i * (depth - 6) / max(1, count_per_side - 1)
            x = side * (hx + 4 + (i % 2) * 2)
            out.append(prop("Tree", "Tree%d" % (k + 1), [round(x, 2), -1.02, round(z, 2)], scale=sizes[k % len(sizes)]))
            k += 1
    for x in (-hx - 9, hx + 10):
        out.append(prop("Tree", "Tree%d" % (k + 1), [round(x, 2), -1.02, round(-hz - 1, 2)], scale=sizes[k % len(sizes)]))
        k += 1
    return out


def stand_pad(size=2.6):
    """The floor pad where the player stands to serve (the look of a machine's input and output pads)."""
    return {"type": "MeshRenderer", "parts": [
        {"mesh": "box", "position": [0, 0.02, 0], "scale": [size, 0.04, size], "color": [0.3, 0.75, 0.4, 1]},
        {"mesh": "box", "position": [0, 0.045, 0], "scale": [size - 0.3, 0.02, size - 0.3], "color": [0.92, 0.92, 0.9, 1],
         "texture": 3, "uvScale": [3, 3]}], "castShadows": False}


def name_board(title, color, position):
    """The factory's name on a board 8 wide on two posts (props/NameBoard), facing the camera."""
    return {"name": "NameBoard", "template": "props/NameBoard", "position": position, "set": {
        "Board": {"MeshRenderer": {"color": color}}, "Title": {"TextLabel": {"text": title}}}}
