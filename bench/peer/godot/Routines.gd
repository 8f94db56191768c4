extends Node
# The coroutines: even ones wait on a timer, odd ones one frame (on the idle-frame signal, or as a
# zero-second timer).

var count := 0
var wait := "timer0"
var timer_steps := 0
var frame_steps := 0
var acc := 0.0


func _ready():
	for i in range(count):
		if i % 2 == 0:
			_timer_loop(0.105 + 0.1 * ((i >> 1) % 10))
		elif wait == "idle":
			_idle_loop()
		else:
			_timer0_loop()


func _timer_loop(w):
	while true:
		timer_steps += 1
		acc += 0.5
		yield(get_tree().create_timer(w), "timeout")


func _idle_loop():
	while true:
		frame_steps += 1
		acc += 0.25
		yield(get_tree(), "idle_frame")


func _timer0_loop():
	while true:
		frame_steps += 1
		acc += 0.25
		yield(get_tree().create_timer(0.0), "timeout")
