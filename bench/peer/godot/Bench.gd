extends Node
# The peer engine load: a grid of trigger areas crossed by walking characters, scripted objects bobbing
# every frame, coroutines waiting timed intervals or one frame, and (with n_items) items flying in arcs.
# Arguments after "--": n_objects= n_triggers= n_bodies= n_routines= n_items= frames= warmup= and
# wait=idle|timer0. Prints one line "RESULT {json}" after the measuring window and quits.
#
# This node is the root, so it has the lowest object id and its idle_frame handler runs before any
# coroutine resumes. Frame time is the interval between two consecutive idle_frame signals.

const PROCESS_FIRST := 1
const PROCESS_LAST := 2
const PHYSICS_FIRST := 3
const PHYSICS_LAST := 4
const IDLE_FRAME := 5
const PHYSICS_FRAME := 6

const Probe = preload("res://Probe.gd")
const TriggerArea = preload("res://TriggerArea.gd")
const Walker = preload("res://Walker.gd")
const Bobber = preload("res://Bobber.gd")
const Item = preload("res://Item.gd")
const Routines = preload("res://Routines.gd")

var cfg := {
	"n_objects": 1000, "n_triggers": 100, "n_bodies": 20, "n_routines": 100, "n_items": 0,
	"frames": 600, "warmup": 60, "wait": "timer0",
}

var areas := []
var walkers := []
var items := []
var routines = null

var frame := 0
var counting := false
var physics_ticks := 0
var last_idle := 0
var frame_us := []
var last_stamp := 0
var last_kind := IDLE_FRAME
# Time (usec) attributed to the bucket that starts at each kind of stamp.
var bucket_us := {PROCESS_FIRST: 0, PROCESS_LAST: 0, PHYSICS_FIRST: 0, PHYSICS_LAST: 0, IDLE_FRAME: 0, PHYSICS_FRAME: 0}
var start_counts := {}
var monitor_process := 0.0
var monitor_physics := 0.0
var build_ms := 0.0
var cpu_start_ns := 0
var cpu_window_ns := 0


func _parse_args():
	for arg in OS.get_cmdline_args():
		var eq = arg.find("=")
		if eq < 0:
			continue
		var key = arg.substr(0, eq)
		var value = arg.substr(eq + 1, arg.length() - eq - 1)
		if not cfg.has(key):
			continue
		if key == "wait":
			if value != "idle" and value != "timer0":
				printerr("peer_load: wait must be idle or timer0, got \"%s\"" % value)
				get_tree().quit(2)
			cfg[key] = value
		else:
			cfg[key] = int(value)


func _ready():
	var t0 = OS.get_ticks_usec()
	_parse_args()
	var n_triggers = cfg["n_triggers"]
	var cols = int(ceil(sqrt(n_triggers)))
	var rows = int(ceil(float(n_triggers) / cols))
	var W = 4.0 * cols
	var D = 4.0 * rows

	var first = Probe.new()
	first.bench = self
	first.first = true
	first.process_priority = -1000000
	add_child(first)

	var floor_body = StaticBody.new()
	floor_body.collision_layer = 1
	floor_body.collision_mask = 0
	var floor_shape = CollisionShape.new()
	var floor_box = BoxShape.new()
	floor_box.extents = Vector3(W * 0.5 + 4.0, 0.5, D * 0.5 + 4.0)
	floor_shape.shape = floor_box
	floor_body.add_child(floor_shape)
	floor_body.translation = Vector3(W * 0.5, -0.5, D * 0.5)
	add_child(floor_body)

	var area_box = BoxShape.new()
	area_box.extents = Vector3(1.5, 1.0, 1.5)
	for i in range(n_triggers):
		var area = TriggerArea.new()
		area.monitoring = true
		area.monitorable = false
		area.collision_layer = 4
		area.collision_mask = 2
		var cs = CollisionShape.new()
		cs.shape = area_box
		area.add_child(cs)
		area.translation = Vector3((i % cols + 0.5) * 4.0, 1.0, (i / cols + 0.5) * 4.0)
		add_child(area)
		areas.append(area)

	var capsule = CapsuleShape.new()
	capsule.radius = 0.4
	capsule.height = 1.0
	for j in range(cfg["n_bodies"]):
		var body = Walker.new()
		body.collision_layer = 2
		body.collision_mask = 1
		var cs = CollisionShape.new()
		cs.shape = capsule
		cs.rotation_degrees = Vector3(90, 0, 0) # the capsule's axis is z: stand it up
		body.add_child(cs)
		body.translation = Vector3(fposmod(j * 0.6180339887, 1.0) * W, 0.91, (j % rows + 0.5) * 4.0)
		body.speed = 3.0 + 0.5 * (j % 5)
		body.dir = 1.0 if j % 2 == 0 else -1.0
		body.width = W
		add_child(body)
		walkers.append(body)

	var objects = Spatial.new()
	add_child(objects)
	for i in range(cfg["n_objects"]):
		var o = Bobber.new()
		o.base = Vector3(i % 100, 10.0, i / 100)
		o.phase = 0.01 * (i % 628)
		objects.add_child(o)

	routines = Routines.new()
	routines.count = cfg["n_routines"]
	routines.wait = cfg["wait"]
	add_child(routines)

	for i in range(cfg["n_items"]):
		var item = Item.new()
		item.src = Vector3(-10.0, 0.5, i % 20)
		item.dst = Vector3(-14.0, 0.25 * ((i / 20) % 8), i % 20)
		item.dur = 0.5 + 0.1 * (i % 5)
		item.t = 0.1 * (i % 10)
		add_child(item)
		items.append(item)

	var last = Probe.new()
	last.bench = self
	last.first = false
	last.process_priority = 1000000
	add_child(last)

	get_tree().connect("idle_frame", self, "_on_idle_frame")
	get_tree().connect("physics_frame", self, "_on_physics_frame")
	build_ms = (OS.get_ticks_usec() - t0) / 1000.0


func stamp(kind):
	var now = OS.get_ticks_usec()
	if counting:
		bucket_us[last_kind] += now - last_stamp
	last_stamp = now
	last_kind = kind


func _on_physics_frame():
	if counting:
		physics_ticks += 1
	stamp(PHYSICS_FRAME)


# Time the main thread has spent on a core (ns): unlike the frame times, it leaves out the time it waited
# for the core while other programs ran on it. 0 where /proc is missing.
func _thread_cpu_ns():
	var f = File.new()
	if f.open("/proc/thread-self/schedstat", File.READ) != OK:
		return 0
	var text = f.get_as_text()
	f.close()
	return int(text.split(" ")[0])


func _on_idle_frame():
	if frame == cfg["warmup"]:
		cpu_start_ns = _thread_cpu_ns() # before this frame's stamp, so outside the window
	var now = OS.get_ticks_usec()
	frame += 1
	if counting:
		frame_us.append(now - last_idle)
		monitor_process += Performance.get_monitor(Performance.TIME_PROCESS)
		monitor_physics += Performance.get_monitor(Performance.TIME_PHYSICS_PROCESS)
	last_idle = now
	stamp(IDLE_FRAME)
	if frame == cfg["warmup"] + 1:
		start_counts = _counts()
		counting = true
	elif frame == cfg["warmup"] + 1 + cfg["frames"]:
		counting = false
		cpu_window_ns = _thread_cpu_ns() - cpu_start_ns
		_report(_counts())
		get_tree().quit()


func _counts():
	var c = {"enters": 0, "exits": 0, "stay": 0, "turns": 0, "item_arrivals": 0,
		"timer_steps": routines.timer_steps, "frame_steps": routines.frame_steps}
	for a in areas:
		c["enters"] += a.enters
		c["exits"] += a.exits
		c["stay"] += a.stay
	for w in walkers:
		c["turns"] += w.turns
	for it in items:
		c["item_arrivals"] += it.arrivals
	return c


func _report(end_counts):
	var n = frame_us.size()
	var sorted = frame_us.duplicate()
	sorted.sort()
	var total = 0
	for us in frame_us:
		total += us
	var events = {}
	for k in end_counts:
		events[k] = end_counts[k] - start_counts[k]
	var per_frame = 1000.0 * n
	var buckets = {
		"idle_frame_coroutines": bucket_us[IDLE_FRAME] / per_frame,
		"process_scripts": bucket_us[PROCESS_FIRST] / per_frame,
		"idle_tail": bucket_us[PROCESS_LAST] / per_frame,
		"physics_head": bucket_us[PHYSICS_FRAME] / per_frame,
		"physics_process_scripts": bucket_us[PHYSICS_FIRST] / per_frame,
		"physics_tail": bucket_us[PHYSICS_LAST] / per_frame,
	}
	var out = {
		"engine": "godot " + Engine.get_version_info()["string"],
		"cfg": cfg,
		"build_ms": build_ms,
		"frames": n,
		"physics_ticks": physics_ticks,
		"frame_ms_mean": total / 1000.0 / n,
		"frame_ms_median": sorted[min(n - 1, int(0.5 * n))] / 1000.0,
		"frame_ms_p95": sorted[min(n - 1, int(0.95 * n))] / 1000.0,
		"frame_ms_max": sorted[n - 1] / 1000.0,
		"cpu_ms_mean": cpu_window_ns / 1.0e6 / n,
		"buckets_ms": buckets,
		"idle_ms": buckets["idle_frame_coroutines"] + buckets["process_scripts"] + buckets["idle_tail"],
		"physics_ms": buckets["physics_head"] + buckets["physics_process_scripts"] + buckets["physics_tail"],
		"monitor_time_process_ms": 1000.0 * monitor_process / n,
		"monitor_time_physics_process_ms": 1000.0 * monitor_physics / n,
		"events_window": events,
	}
	print("RESULT " + to_json(out))
