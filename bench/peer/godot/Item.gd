extends Spatial
# An item flying in an arc from its source to its stack slot, over and over.

var src := Vector3()
var dst := Vector3()
var dur := 0.5
var t := 0.0
var arrivals := 0


func _process(delta):
	t += delta / dur
	if t >= 1.0:
		t -= 1.0
		arrivals += 1
	translation = src.linear_interpolate(dst, t) + Vector3(0.0, 8.0 * t * (1.0 - t), 0.0)
