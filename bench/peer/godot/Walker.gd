extends KinematicBody
# A character walking the centre line of its row of areas, turning at the grid's ends.

var speed := 3.0
var dir := 1.0
var width := 0.0
var vel := Vector3()
var turns := 0


func _physics_process(delta):
	vel.x = dir * speed
	vel.z = 0.0
	vel.y -= 9.8 * delta
	vel = move_and_slide(vel, Vector3.UP)
	if dir > 0 and translation.x >= width:
		dir = -1.0
		turns += 1
	elif dir < 0 and translation.x <= 0.0:
		dir = 1.0
		turns += 1
