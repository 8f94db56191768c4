extends Spatial
# A scripted object bobbing around its base every frame.

var base := Vector3()
var phase := 0.0


func _process(delta):
	phase += delta
	translation = base + Vector3(0.0, 0.25 * sin(2.0 * phase), 0.0)
