extends Area
# A trigger area: counts bodies entering and leaving, and the bodies inside every physics tick.

var enters := 0
var exits := 0
var stay := 0


func _ready():
	connect("body_entered", self, "_on_body_entered")
	connect("body_exited", self, "_on_body_exited")


func _on_body_entered(_body):
	enters += 1


func _on_body_exited(_body):
	exits += 1


func _physics_process(_delta):
	stay += get_overlapping_bodies().size()
