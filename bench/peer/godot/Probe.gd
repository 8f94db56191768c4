extends Node
# Stamps the start (priority -1e6) or the end (+1e6) of the _process and _physics_process passes.

var bench = null
var first := true


func _process(_delta):
	bench.stamp(bench.PROCESS_FIRST if first else bench.PROCESS_LAST)


func _physics_process(_delta):
	bench.stamp(bench.PHYSICS_FIRST if first else bench.PHYSICS_LAST)
