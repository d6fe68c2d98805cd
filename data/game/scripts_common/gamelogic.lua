-- Lantern Drift: the engine's sample game. At dusk, glooms (the targets)
-- hide in towers of straw, timber and slate (the blocks). The player pulls a
-- paper lantern (the flyer) back in the forked launcher, with the aiming
-- aid's path of embers showing where it will fly, and lets go. Lanterns and
-- falling blocks crack the blocks and the glooms through the host's contact
-- callbacks; what breaks scores. A level is won when every gloom is gone
-- (stars by score, the best result saved) and lost when the lanterns are
-- used up and the world has come to rest (the level starts again).
-- The script runs inside the host table: the engine's functions and the
-- tables it shares (settings, highscores, touches, ...) are plain names
-- here, the Lua libraries are reached through _G.

local format = _G.string.format
local floor = _G.math.floor
local sqrt = _G.math.sqrt
local min = _G.math.min
local max = _G.math.max
local pairs = _G.pairs
local ipairs = _G.ipairs
local sort = _G.table.sort

-- The levels in playing order; after the last comes the first again.
local LEVELS = { "meadow", "riverbank", "hilltop" }

-- World pixels per metre: levels are laid out in world pixels, bodies live
-- in metres. The ground's top is the line y = 0 and a level spans x 0 to
-- VIEW_WIDTH; the view fits that width and at least VIEW_HEIGHT above the
-- ground into the screen, the ground line GROUND_LINE of the way down.
local PPM = 20
local VIEW_WIDTH = 1024
local VIEW_HEIGHT = 640
local GROUND_LINE = 0.88

-- The launcher: the fork stands at LAUNCHER_X; the flyer waits between its
-- tips at LAUNCH (world pixels). A touch within GRAB_RADIUS of the waiting
-- flyer takes it; the pull is clamped to MAX_PULL and a full pull launches
-- at MAX_SPEED (metres per second); a pull under MIN_PULL launches nothing.
local LAUNCHER_X = 150
local FORK_SCALE = 1.25
local LAUNCH = { x = 150, y = -110 }
local FORK_TIPS = { { x = 134, y = -110 }, { x = 166, y = -110 } }
local GRAB_RADIUS = 48
local MAX_PULL = 90
local MIN_PULL = 12
local MAX_SPEED = 28

-- The flyer: a lantern, a circle of FLYER_RADIUS metres.
local FLYER_RADIUS = 0.6
local FLYER_DENSITY = 4
-- A flight ends when the flyer has been slow (under REST_SPEED) for
-- REST_FRAMES frames, or after MAX_FLIGHT seconds.
local REST_SPEED = 0.6
local REST_FRAMES = 40
local MAX_FLIGHT = 9

-- Depths: the launcher (the trails are drawn just before it), blocks and
-- targets, then flyers, then the gravity wells.
local LAUNCHER_Z = 1
local BLOCK_Z = 2
local FLYER_Z = 3
local WELL_Z = 4
local FOREGROUND_DEPTH = 1

-- The aiming path runs until the flyer would reach the ground or leave the
-- view at either side, at most AIM_MAX_CALLS predictions of the world's
-- simulationIterations steps each (about 10 s of flight).
local AIM_MAX_CALLS = 88

-- The camera: while a flyer is above the view or beside it, the view zooms
-- out to keep it CAMERA_MARGIN world pixels inside; afterwards it returns
-- to the level's view by CAMERA_RETURN of the way each frame. Where the
-- level's width does not fit (a portrait screen), the view's left edge lies
-- LAUNCHER_ROOM left of the launcher, so that a full pull stays in view.
local CAMERA_MARGIN = 48
local CAMERA_RETURN = 0.08
local LAUNCHER_ROOM = 120

-- The level's bounds (world pixels): a flyer whose centre leaves them, or
-- sinks below the ground's top (past the ground's ends), has left the level
-- and its flight ends at once. The host is given them in metres.
local BOUNDS = { left = -100, top = -1600, right = 1240, bottom = 200 }

-- Seconds between the end of a level and the next start.
local WON_PAUSE = 2.5
local LOST_PAUSE = 2

-- Score for each broken block by material, for each target, and for each
-- flyer left over when a level is won.
local BLOCK_SCORE = { straw = 100, timber = 250, slate = 400 }
local TARGET_SCORE = 1000
local FLYER_BONUS = 1500

-- The block definitions that the levels name: shape, size (metres), sprite,
-- material, strength (damage taken before breaking), density and friction.
-- Targets are blocks too, with the target flag.
local DEFINITIONS = {
	BLOCK_GROUND = { shape = "box", width = 70, height = 4, density = 0, friction = 0.9, material = "ground" },
	BLOCK_STRAW_PLANK = { shape = "box", width = 4, height = 0.8, sprite = "straw_plank", material = "straw", strength = 3, density = 0.5 },
	BLOCK_STRAW_SQUARE = { shape = "box", width = 1.6, height = 1.6, sprite = "straw_square", material = "straw", strength = 3, density = 0.5 },
	BLOCK_STRAW_POST = { shape = "box", width = 0.8, height = 3.2, sprite = "straw_post", material = "straw", strength = 3, density = 0.5 },
	BLOCK_TIMBER_PLANK = { shape = "box", width = 4, height = 0.8, sprite = "timber_plank", material = "timber", strength = 8, density = 1 },
	BLOCK_TIMBER_SQUARE = { shape = "box", width = 1.6, height = 1.6, sprite = "timber_square", material = "timber", strength = 8, density = 1 },
	BLOCK_TIMBER_POST = { shape = "box", width = 0.8, height = 3.2, sprite = "timber_post", material = "timber", strength = 8, density = 1 },
	BLOCK_SLATE_PLANK = { shape = "box", width = 4, height = 0.8, sprite = "slate_plank", material = "slate", strength = 16, density = 2.5 },
	BLOCK_SLATE_SQUARE = { shape = "box", width = 1.6, height = 1.6, sprite = "slate_square", material = "slate", strength = 16, density = 2.5 },
	BLOCK_SLATE_POST = { shape = "box", width = 0.8, height = 3.2, sprite = "slate_post", material = "slate", strength = 16, density = 2.5 },
	TARGET_GLOOM = { shape = "circle", radius = 0.7, sprite = "gloom", material = "gloom", strength = 2.5, density = 0.8, target = true },
	SENSOR_WELL = { shape = "circle", radius = 0.8, sprite = "glow", material = "ground", density = 0, sensor = true },
}
-- The sounds the game loads, by name: each is the file "<name>.wav" of the
-- audio folder (data/game/audio holds the ready-made ones, copied as they
-- are; sound-gen makes the others) and plays with play("<name>", volume).
-- The rolling ones loop while objects of their material roll (ROLLING).
local SOUNDS = { "hit", "launch", "crack", "thud", "dispel", "won", "lost", "wood_rolling", "rock_rolling", "light_rolling" }
-- Rolling sounds by material (the host's material codes).
local ROLLING = { straw = "light", timber = "wood", slate = "rock", gloom = "light" }
-- Particles of a hit and of a break, by material.
local CHIPS = { straw = "chip_straw", timber = "chip_timber", slate = "chip_slate", gloom = "wisp" }
-- The materials a definition may name: the tables above (and the damage
-- factors below) are keyed by them.
local MATERIALS = { "ground", "straw", "timber", "slate", "gloom" }

-- What hurts what: a lantern cracks straw easily and slate hardly; it keeps
-- more of its speed through straw. Blocks hurt each other the same way.
blockTable.blocks = blockTable.blocks or {}
blockTable.damageFactors = {
	lantern = {
		damageMultiplier = { straw = 1.6, timber = 1.0, slate = 0.7, gloom = 1.5 },
		velocityMultiplier = { straw = 0.9, timber = 0.6, slate = 0.3, gloom = 0.8 },
	},
	block = {
		damageMultiplier = { straw = 1.3, timber = 1.0, slate = 0.6, gloom = 1.5 },
	},
}
for name, definition in pairs(DEFINITIONS) do
	blockTable.blocks[name] = definition
end

-- The score of the running level: the host adds the damage of block against
-- block (times scoreDamageMultiplier); the script adds the breaks.
scoreTable = { blocks = { score = 0 } }

-- The world's settings, read by the host whenever a level loads: each
-- aiming prediction runs 4 steps of 1/35 s and keeps every position (the
-- script repeats it until the path ends, see predict); the embers run 27
-- steps a second, one every 0.12 s.
worldAttributes = {
	defaultGravityForceMultiplier = 2.5,
	simulationIterations = 4,
	simulationTimeStepMultiplier = 1,
	simulationStorePointsSampler = 1,
	simulationAimSpawnTime = 0.12,
	simulationAimSpeed = 27,
	scoreDamageMultiplier = 10,
}
-- Objects destroyed during a step; the host fills it, removeBlocks empties it.
deadBlocks = {}

-- Sparks, chips and wisps, in world pixels (y grows downwards). Every burst
-- flies upwards, within 50 degrees of straight up; with gravity, its
-- slowest particle is fast enough to be back at its starting height no
-- sooner than its life ends (the upward speed at least gravity x life / 2),
-- so that nothing of it sinks into the ground. BURST_AREA is the side of
-- the square the particles start in, around the point given.
local BURST_AREA = 12
local function burst(sprites, lifeTime, minVel, maxVel, gravity, scaleBegin, scaleEnd)
	return {
		sprites = sprites,
		lifeTime = lifeTime,
		minVel = minVel, maxVel = maxVel,
		minAngleEmitter = 220, maxAngleEmitter = 320,
		minAngle = 0, maxAngle = 360,
		minAngleVel = -8, maxAngleVel = 8,
		minScaleBegin = scaleBegin, maxScaleBegin = scaleBegin * 1.4,
		minScaleEnd = scaleEnd, maxScaleEnd = scaleEnd * 1.4,
		gravityY = gravity,
	}
end
particleTable = {
	particles = {
		chip_straw = burst({ "chip_straw" }, 0.8, 140, 220, 200, 1.6, 0.8),
		chip_timber = burst({ "chip_timber" }, 0.8, 140, 220, 200, 1.6, 0.8),
		chip_slate = burst({ "chip_slate" }, 0.8, 140, 220, 200, 1.6, 0.8),
		wisp = burst({ "wisp" }, 1.3, 20, 90, -40, 1.5, 0.3),
		spark = burst({ "spark", "ember" }, 0.8, 60, 140, 80, 2, 0.5),
		puff = burst({ "glow" }, 0.7, 10, 50, -20, 1.5, 0.2),
	},
}

-- The levels' themes: the sky, the ground and the scenery layers, farthest
-- first. The layers stand on the ground line and repeat side by side, so
-- that they cover the view at any size and zoom; a layer's parallax (its
-- third entry) below 1 makes it far. Each level names its theme.
themes = {
	-- The meadow at dusk: far mountains, near hills.
	dusk = {
		skyColor = { r = 44, g = 52, b = 104 },
		groundColor = { r = 52, g = 62, b = 40 },
		fgLayers = { { "mountains", "mountains", 0.3, 2, 0 }, { "hills", "hills", 0.6, 1, 0 } },
	},
	-- The riverbank later at night: the mountains, lower hills and the river
	-- at their foot.
	riverbank = {
		skyColor = { r = 36, g = 38, b = 88 },
		groundColor = { r = 70, g = 66, b = 42 },
		fgLayers = { { "mountains", "mountains", 0.3, 1.6, 0 }, { "hills", "hills", 0.6, 0.75, 0 }, { "river", "river", 0.8, 1, 0 } },
	},
	-- The hilltop in the dark: steep peaks around a rocky crest.
	hilltop = {
		skyColor = { r = 22, g = 24, b = 60 },
		groundColor = { r = 76, g = 80, b = 66 },
		fgLayers = { { "peaks", "peaks", 0.25, 2.5, 0 }, { "crest", "crest", 0.6, 1.5, 0 } },
	},
}
screen = { x = 0, y = 0 }

-- The game's state.
frame = 0
local view = { scale = 1, left = 0, top = 0, base = 1, middle = VIEW_WIDTH / 2 }
local level = nil      -- the running level: name, index, counts
local state = "idle"   -- ready, aiming, flying, spent, won, lost
local stateTimer = 0
local drag = nil       -- the touch that pulls the flyer: id, pull
local flyer = nil      -- the flyer in flight: name, time, slow frames
local flyersLeft = 0
local flyersLaunched = 0
local targetsLeft = 0
local blocksBroken = 0
local strengths = {}   -- each block's strength at the start
local cracked = {}     -- blocks drawn cracked
local joints = {}      -- the level's breakable joints still standing
local stars = 0
local soundsThisFrame = 0
local paused = false
local finalScore = nil -- the score of a level that has ended, as saved
local newBest = false  -- the level just won beat its best score

-- The world's screen transform: world pixels to screen pixels.
local function toWorld(x, y)
	return x / view.scale + view.left, y / view.scale + view.top
end

-- Places the view at scale: the view's middle (the level's, unless the
-- level does not fit) in the middle of the screen, the ground line
-- GROUND_LINE of the way down.
local function placeView(scale)
	view.scale = scale
	view.left = view.middle - screenWidth / scale / 2
	view.top = -GROUND_LINE * screenHeight / scale
	setWorldScale(scale)
	setTopLeft(view.left, view.top)
end

-- Lays the view out for the screen: the level's width fits, and at least
-- VIEW_HEIGHT above the ground; the theme follows. A screen taller than
-- wide gets the scale it would have turned to landscape, so that the
-- lantern is as large and as easy to grab as there: the view then shows the
-- launcher's part of the level (a flight beside it is followed as ever).
local function layOut()
	view.base = min(screenWidth / VIEW_WIDTH, screenHeight / VIEW_HEIGHT)
	if screenHeight > screenWidth then
		view.base = max(view.base, min(screenHeight / VIEW_WIDTH, screenWidth / VIEW_HEIGHT))
	end
	local shown = screenWidth / view.base
	view.middle = shown < VIEW_WIDTH and LAUNCHER_X - LAUNCHER_ROOM + shown / 2 or VIEW_WIDTH / 2
	placeView(view.base)
	setStartingCameraValue(false)
end

-- The camera: zooms out at once to keep the flyer (world pixels x, y) in
-- view, or, without one, eases back to the level's view.
local function followCamera(x, y)
	local scale = view.base
	if x then
		-- Above: the top (the ground line's distance up) must reach y.
		local up = CAMERA_MARGIN - y
		if up > 0 then
			scale = min(scale, GROUND_LINE * screenHeight / up)
		end
		-- Beside: half the view's width must reach x from the middle.
		local side = _G.math.abs(x - view.middle) + CAMERA_MARGIN
		scale = min(scale, screenWidth / (2 * side))
	end
	if scale < view.scale then
		placeView(scale)
	elseif view.scale < view.base then
		local eased = view.scale + (view.base - view.scale) * CAMERA_RETURN
		placeView(view.base - eased < 0.001 and view.base or min(eased, scale))
	end
end

-- Removes an object from the world and its table from the scripts' view
-- (the host keeps the table of a removed object under its name).
local function remove(name)
	removeObject(name)
	objects.world[name] = nil
end

local function play(clip, volume)
	if soundsThisFrame < 3 then
		soundsThisFrame = soundsThisFrame + 1
		res.playAudio(clip, volume or 1)
	end
end

local function addScore(points)
	scoreTable.blocks.score = scoreTable.blocks.score + points
end

-- Whether a point (world pixels) lies within the level's bounds, above the
-- ground's top.
local function inBounds(x, y)
	return x >= BOUNDS.left and x <= BOUNDS.right and y >= BOUNDS.top and y <= 0
end

-- One object of the level from its entry: a block, a target or a well.
local function placeObject(key, entry)
	local definition = DEFINITIONS[entry.definition]
	if not definition then
		print(format("Lantern Drift: unknown definition %s of %s\n", _G.tostring(entry.definition), key))
		return
	end
	local name = entry.name or key
	local x, y = entry.x / PPM, entry.y / PPM
	local sprite = definition.sprite or ""
	-- scale sizes the object, scaleX and scaleY (boxes only) stretch it
	-- across and up: the body and its sprite alike.
	local scale = entry.scale or 1
	local sx, sy = scale * (entry.scaleX or 1), scale * (entry.scaleY or 1)
	if definition.shape == "circle" then
		-- A well's body is its whole area of pull.
		local radius = (definition.sensor and entry.radius / PPM or definition.radius) * scale
		createCircle(name, sprite, x, y, radius, definition.density, definition.friction or 0.7, 0.1, true, false, definition.sensor and WELL_Z or BLOCK_Z)
	else
		createBox(name, sprite, x, y, definition.width * sx, definition.height * sy, definition.density, definition.friction or 0.7, 0.05, true, false, BLOCK_Z)
	end
	if (sx ~= 1 or sy ~= 1) and not definition.sensor then
		setScale(name, sx, sy)
	end
	if entry.angle and entry.angle ~= 0 then
		setRotation(name, entry.angle)
	end
	local t = objects.world[name]
	t.definition = entry.definition
	t.material = definition.material
	if definition.strength then
		t.strength = definition.strength
		t.damageFactors = "block"
		strengths[name] = definition.strength
	end
	if ROLLING[definition.material] then
		setMaterial(name, ROLLING[definition.material])
	end
	if definition.target then
		t.target = true
		targetsLeft = targetsLeft + 1
	end
	if entry.sensorType == "gravitation" then
		-- A gravity well: it pulls flyers within its radius, and the aiming
		-- prediction feels it too.
		setAsSensor(name, true)
		setObjectParameter(name, 21, 2)
		setObjectParameter(name, 25, entry.gravitationMinForce)
		setObjectParameter(name, 26, entry.gravitationMaxForce)
		setObjectParameter(name, 27, entry.radius / PPM * scale)
		setObjectParameter(name, 32, 1)
		setScale(name, 3 * scale, 3 * scale)
	end
end

-- The data check: every level of LEVELS and every definition, before the
-- first frame (and each level again when play reaches it or R starts it
-- again, as the level may have been packed anew). Each problem is one line
-- naming the file (its path in the data folder), the entry or definition
-- and the field. The checks of the definitions, the levels and the star
-- limits are those of CHECK_FILE (newDataCheck); the names they share with
-- the game are here.
local DEFINITIONS_FILE = "scripts_common/gamelogic.lua"
local CHECK_FILE = "scripts_common/datacheck.lua"
-- The checks of CHECK_FILE once read at start (createStartUpAssets):
-- definitions(problems), level(problems, name, given), stars(problems).
local dataCheck = nil

-- The edit distance of two words (letters inserted, removed or changed).
local function editDistance(a, b)
	local previous = {}
	for j = 0, #b do
		previous[j] = j
	end
	for i = 1, #a do
		local current = { [0] = i }
		for j = 1, #b do
			local cost = _G.string.byte(a, i) == _G.string.byte(b, j) and 0 or 1
			current[j] = min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost)
		end
		previous = current
	end
	return previous[#b]
end

-- The names of a set (a list, or the keys of a table), sorted: those that
-- are texts (a value of another kind has a line of its own).
local function namesOf(set)
	local names = {}
	for key, value in pairs(_G.type(set) == "table" and set or {}) do
		local name = _G.type(key) == "number" and value or key
		if _G.type(name) == "string" then
			names[#names + 1] = name
		end
	end
	sort(names)
	return names
end

-- The keys of a table, sorted as they read (a number before a text of the
-- same look).
local function keysOf(t)
	local keys = {}
	for key in pairs(t) do
		keys[#keys + 1] = key
	end
	sort(keys, function(x, y)
		local a, b = _G.tostring(x), _G.tostring(y)
		return a < b or a == b and _G.type(x) < _G.type(y)
	end)
	return keys
end

-- "nearest known: "name"" for word among the names of set.
local function nearest(word, set)
	local best, distance = nil, nil
	for _, name in ipairs(namesOf(set)) do
		local d = editDistance(_G.string.lower(_G.tostring(word)), _G.string.lower(name))
		if not distance or d < distance then
			best, distance = name, d
		end
	end
	return best and format("nearest known: \"%s\"", best) or "none is known"
end

local function contains(list, value)
	for _, item in ipairs(list) do
		if item == value then
			return true
		end
	end
	return false
end

-- A value as a problem line shows it: a text in quotes (so that "2" is not
-- taken for 2), on one line; anything else as tostring gives it.
local function shown(value)
	if _G.type(value) == "string" then
		return (format("%q", value):gsub("\\\n", "\\n"))
	elseif _G.type(value) == "table" or _G.type(value) == "function" then
		-- (Its address would say nothing.)
		return "a " .. _G.type(value)
	end
	return _G.tostring(value)
end

local STARS_FILE = "scripts/starLimits.lua"

-- Whether name can be a level's: a Lua name, as the star limits (globals of
-- STARS_FILE) and the saves (highscores.lua, written as Lua names) keep a
-- level under its name.
local KEYWORDS = { "and", "break", "do", "else", "elseif", "end", "false", "for", "function", "if", "in", "local", "nil", "not",
	"or", "repeat", "return", "then", "true", "until", "while" }
local function isLuaName(name)
	return _G.type(name) == "string" and name:match("^[%a_][%w_]*$") ~= nil and not contains(KEYWORDS, name)
end

-- text as a line may show it: a byte that is no part of a well-formed
-- UTF-8 character (a file in Latin-1, say) and a control byte written as
-- "<0xE9>", so that no raw byte of a game maker's file reaches the log.
local function printable(text)
	local byte, sub = _G.string.byte, _G.string.sub
	local out = {}
	local at = 1
	while at <= #text do
		local b = byte(text, at)
		-- The length of the character b starts and its least code point.
		local length, least = 0, 0
		if b >= 0x20 and b < 0x7F then
			length = 1
		elseif b >= 0xC2 and b <= 0xDF then
			length, least = 2, 0x80
		elseif b >= 0xE0 and b <= 0xEF then
			length, least = 3, 0x800
		elseif b >= 0xF0 and b <= 0xF4 then
			length, least = 4, 0x10000
		end
		local code = length > 1 and b % (2 ^ (7 - length)) or b
		for i = 1, length - 1 do
			local c = byte(text, at + i)
			if not c or c < 0x80 or c > 0xBF then
				length = 0
				break
			end
			code = code * 64 + c % 64
		end
		if length > 1 and (code < least or code > 0x10FFFF or code >= 0xD800 and code <= 0xDFFF) then
			length = 0
		end
		if length == 0 and b ~= 10 and b ~= 9 then
			out[#out + 1] = format("<0x%02X>", b)
			at = at + 1
		else
			out[#out + 1] = sub(text, at, at + max(length, 1) - 1)
			at = at + max(length, 1)
		end
	end
	return _G.table.concat(out)
end

-- Prints the problems, one line each; true when there were none.
local function reportProblems(problems)
	for _, line in ipairs(problems) do
		print(format("Lantern Drift: %s\n", printable(line)))
	end
	return #problems == 0
end

-- Why a create call refused a part of a level, as a line names it: the
-- first line of the message, without the function's name and the joint's
-- (the line names the entry or the joint already).
local function refusal(why)
	why = _G.tostring(why):match("^[^\n]*")
	return (why:gsub("^create%a*: joint \"[^\"]*\": ", ""):gsub("^create%a*: ", ""))
end

-- Reads level name of LEVELS once and checks it: loadLevel reads it into
-- the world as loadedObjects (clearing the level before), and the check
-- runs on that table. Where the load fails (no such file, a text the
-- interpreter refuses, the wrong filename) the check reads the file itself
-- for its lines. Nil when the level can be built (buildLevel), else the
-- line the load failed with.
local function loadCheckedLevel(problems, name)
	local loaded, why = _G.pcall(loadLevel, levelPath .. "/" .. name)
	if loaded then
		dataCheck.level(problems, name, loadedObjects)
		return nil
	end
	dataCheck.level(problems, name)
	return levelPath .. "/" .. name .. ".lua: " .. refusal(why)
end

-- Builds level name of LEVELS in the world from what loadCheckedLevel
-- loaded, as it plays: the theme and bounds, blocks, targets and wells,
-- joints, gravity and the launcher. The start check builds every level so
-- before the first frame (each load clears the one before), so what a
-- level's load does is tried where it can still stop the start; the level
-- the game starts at last, and play starts on that build. Returns the
-- count of the level's objects. An error is one line naming the level's
-- file and the entry or joint being built.
local function buildLevel(name)
	local file = levelPath .. "/" .. name .. ".lua"
	local where = ""
	local count = 0
	local built, why = _G.pcall(function()
		targetsLeft = 0
		blocksBroken = 0
		strengths = {}
		cracked = {}
		deadBlocks = {}
		setLevelLimits(BOUNDS.left / PPM, BOUNDS.top / PPM, BOUNDS.right / PPM, BOUNDS.bottom / PPM)
		local theme = loadedObjects.theme or "dusk"
		where = format("theme %s (the themes table of %s): ", _G.tostring(theme), DEFINITIONS_FILE)
		setTheme(theme)
		local sky = themes[theme].skyColor
		setBGColor(sky.r, sky.g, sky.b)
		local world = loadedObjects.world or {}
		local keys = keysOf(world)
		for _, key in ipairs(keys) do
			where = format("entry %s: ", _G.tostring(key))
			placeObject(key, world[key])
		end
		count = #keys
		joints = {}
		for i, joint in ipairs(loadedObjects.joints or {}) do
			where = format("joint %s: ", _G.tostring(joint.name or i))
			-- A line of coordType 1 holds at points of the world: x1, y1, x2, y2.
			createJoint(joint, nil, nil, nil, nil, joint.x1, joint.y1, joint.x2, joint.y2)
			if joint.breakable then
				joints[#joints + 1] = joint
			end
		end
		where = ""
		local gravity = loadedObjects.worldGravity or { x = 0, y = 9.8 }
		setWorldGravity(gravity.x, gravity.y)
		setAimingAidSprite("ember")
		-- The launcher's fork is a scene object without a body of its own in
		-- the world (inactive, no collisions): the host draws the flyers'
		-- trails just before it, so the last two stay in view while the next
		-- flyer waits.
		createBox("launcher", "fork", LAUNCHER_X / PPM, 0, 0.5, 0.5, 0, 0, 0, false, true, LAUNCHER_Z)
		setScale("launcher", FORK_SCALE, FORK_SCALE)
	end)
	if not built then
		_G.error(file .. ": " .. where .. refusal(why), 0)
	end
	return count
end

-- Starts level index of LEVELS; the flyers wait at the launcher. The level
-- is loaded and built afresh (loadCheckedLevel, buildLevel), unless built
-- is given: then the start check built it last, from its one read, and the
-- world holds that build (built is the count of its objects). False, with
-- the lines printed, when the level's file has problems or its load fails.
local function startLevel(index, built)
	local name = LEVELS[index]
	local count = built
	if not count then
		-- Checked again: the file may have been packed anew since the start.
		local problems = {}
		local failed = loadCheckedLevel(problems, name)
		if not reportProblems(problems) then
			return false
		end
		local loaded = false
		if failed then
			count = failed
		else
			loaded, count = _G.pcall(buildLevel, name)
		end
		if not loaded then
			-- (count is then the line saying why.)
			reportProblems({ _G.tostring(count) })
			return false
		end
	end
	setPhysicsEnabled(true)
	scoreTable.blocks.score = 0
	finalScore = nil
	newBest = false
	hint = nil
	flyersLeft = (loadedObjects.counts or {}).flyers or 3
	flyersLaunched = 0
	flyer = nil
	drag = nil
	stars = 0
	level = { name = name, index = index, targets = targetsLeft }
	state = "ready"
	layOut()
	settings.level = name
	savePersistentLuaFile("settings.lua", "settings")
	print(format("Lantern Drift: level %s with %d objects, %d targets, %d flyers\n", name, count, targetsLeft, flyersLeft))
	-- A level that cannot be won as written says so (and is never won); a
	-- target outside the bounds stops the start (checkLevel).
	if targetsLeft == 0 then
		print(format("Lantern Drift: level %s cannot be won: it has no targets (none of its entries names a target definition)\n", name))
	end
	return true
end

-- Whether a predicted flyer centre (metres) has reached the ground or left
-- the view at either side.
local function pathEnds(x, y)
	local left = view.left / PPM
	local right = (view.left + screenWidth / view.scale) / PPM
	return y >= -FLYER_RADIUS or x < left or x > right
end

-- The predicted path from the pulled flyer: a stand-in body at the flyer's
-- place with the launch velocity, moved by the prediction only and removed
-- before the world steps again. Each prediction adds a few steps to the
-- path; a first pass counts those that stay clear of the ground and the
-- view's sides, a second one keeps only them, so that the path reaches the
-- ground or the view's edge and no ember lies below the ground.
local function predict(x, y, vx, vy)
	local function standIn()
		createCircle("FlyerSimulation", "", x / PPM, y / PPM, FLYER_RADIUS, FLYER_DENSITY, 0.5, 0, false, false, FLYER_Z)
		setVelocity("FlyerSimulation", vx, vy)
		ClearSimulationTrajectory()
	end
	standIn()
	local clear = 0
	while clear < AIM_MAX_CALLS do
		updateFlyerTrajectoryTable()
		if pathEnds(getWorldPoint("FlyerSimulation", 0, 0)) then
			break
		end
		clear = clear + 1
	end
	if clear < AIM_MAX_CALLS then
		remove("FlyerSimulation")
		standIn()
		for _ = 1, max(clear, 1) do
			updateFlyerTrajectoryTable()
		end
	end
	remove("FlyerSimulation")
	-- The path grew a few steps at a time, so the embers beyond each
	-- shorter path went: they are laid out along the whole of it again.
	populateAimingAid()
end

-- The launch velocity of a pull: opposite to it, in proportion to its length.
local function launchVelocity(pull)
	return -pull.x / MAX_PULL * MAX_SPEED, -pull.y / MAX_PULL * MAX_SPEED
end

local function launch()
	local x, y = LAUNCH.x + drag.pull.x, LAUNCH.y + drag.pull.y
	local vx, vy = launchVelocity(drag.pull)
	flyersLaunched = flyersLaunched + 1
	flyersLeft = flyersLeft - 1
	local name = "flyer" .. flyersLaunched
	createCircle(name, "lantern", x / PPM, y / PPM, FLYER_RADIUS, FLYER_DENSITY, 0.6, 0.2, true, true, FLYER_Z)
	objects.world[name].damageFactors = "lantern"
	setActive(name, true)
	setVelocity(name, vx, vy)
	-- The embers of the aim run out along the path; a new trail starts.
	enableAimingAid(false)
	startNewTrajectory()
	setNormalTrailSprite("dot")
	setSpecialTrailSprite("glow")
	flyer = { name = name, time = 0, slow = 0 }
	drag = nil
	state = "flying"
	play("launch", 0.8)
	print(format("Lantern Drift: flyer %d launched at frame %d, %.1f m/s\n", flyersLaunched, frame, sqrt(vx * vx + vy * vy)))
end

-- Touches: a touch on the waiting flyer takes it; moving pulls it back
-- (clamped), releasing launches it.
local function handleTouches()
	local id, touch
	for key, value in pairs(touches) do
		if id == nil or key < id then
			id, touch = key, value
		end
	end
	if drag then
		touch = touches[drag.id]
		if not touch then
			if sqrt(drag.pull.x * drag.pull.x + drag.pull.y * drag.pull.y) >= MIN_PULL then
				launch()
			else
				drag = nil
				enableAimingAid(false)
				state = "ready"
			end
			return
		end
		local wx, wy = toWorld(touch.x, touch.y)
		local px, py = wx - LAUNCH.x, wy - LAUNCH.y
		local length = sqrt(px * px + py * py)
		if length > MAX_PULL then
			px, py = px / length * MAX_PULL, py / length * MAX_PULL
		end
		if px ~= drag.pull.x or py ~= drag.pull.y then
			drag.pull = { x = px, y = py }
			if sqrt(px * px + py * py) >= MIN_PULL then
				local vx, vy = launchVelocity(drag.pull)
				predict(LAUNCH.x + px, LAUNCH.y + py, vx, vy)
				enableAimingAid(true)
			else
				enableAimingAid(false)
			end
		end
	elseif touch and state == "ready" then
		local wx, wy = toWorld(touch.x, touch.y)
		local dx, dy = wx - LAUNCH.x, wy - LAUNCH.y
		if dx * dx + dy * dy <= GRAB_RADIUS * GRAB_RADIUS then
			drag = { id = id, pull = { x = 0, y = 0 } }
			state = "aiming"
		end
	end
end

-- Ends the flight: the flyer goes out in a puff, within the level's bounds
-- and high enough above the ground that none of it (the glow at up to
-- PUFF_REACH from its middle) lies under the ground's top; the next flyer
-- waits.
local PUFF_REACH = 24
local function endFlight()
	local t = objects.world[flyer.name]
	if t then
		local x = min(max(t.x * PPM, BOUNDS.left), BOUNDS.right)
		local y = min(max(t.y * PPM, BOUNDS.top), -PUFF_REACH)
		particles.addParticles("puff", 8, x, y, BURST_AREA, BURST_AREA, 0)
		addPuffToTrajectory(0, x, y)
		remove(flyer.name)
	end
	flyer = nil
	state = flyersLeft > 0 and "ready" or "spent"
end

local function fly(dt)
	local t = objects.world[flyer.name]
	if not t then
		flyer = nil
		state = flyersLeft > 0 and "ready" or "spent"
		return
	end
	flyer.time = flyer.time + dt
	-- Out of the level (off the ground's ends, into the void): the flight
	-- ends now, before the camera follows it or the trail goes on.
	if not inBounds(t.x * PPM, t.y * PPM) then
		print(format("Lantern Drift: flyer %d left the level at frame %d\n", flyersLaunched, frame))
		endFlight()
		return
	end
	if frame % 3 == 0 then
		addToTrajectory(0, t.x * PPM, t.y * PPM)
	end
	if (t.velocity or 0) < REST_SPEED or t.sleeping then
		flyer.slow = flyer.slow + 1
	else
		flyer.slow = 0
	end
	if flyer.slow >= REST_FRAMES or flyer.time > MAX_FLIGHT then
		endFlight()
	end
end

-- The score's stars by the level's limits (starLimits.lua).
local function starsOf(name, score)
	local limits = (starTable or {})[name] or {}
	local count = 0
	for i = 1, 3 do
		if limits[i] and score >= limits[i] then
			count = i
		end
	end
	return count
end

local function win()
	state = "won"
	stateTimer = WON_PAUSE
	addScore(flyersLeft * FLYER_BONUS)
	local score = scoreTable.blocks.score
	finalScore = score
	stars = starsOf(level.name, score)
	local best = highscores[level.name] or {}
	newBest = score > (best.score or 0)
	highscores[level.name] = { score = max(score, best.score or 0), stars = max(stars, best.stars or 0) }
	local nextIndex = level.index % #LEVELS + 1
	settings.level = LEVELS[nextIndex]
	savePersistentLuaFile("highscores.lua", "highscores")
	savePersistentLuaFile("settings.lua", "settings")
	play("won", 0.9)
	print(format("Lantern Drift: level %s won at frame %d: score %d, %d stars\n", level.name, frame, score, stars))
end

local function lose()
	state = "lost"
	finalScore = scoreTable.blocks.score
	stateTimer = LOST_PAUSE
	savePersistentLuaFile("settings.lua", "settings")
	play("lost", 0.9)
	print(format("Lantern Drift: level %s lost at frame %d: score %d\n", level.name, frame, scoreTable.blocks.score))
end

-- Writes a developer's trace line: only while the log's debug lines are on
-- (the shell's --verbose, or ENGINE_VERBOSE set to other than "" or "0").
local function debugPrint(text)
	local getenv = _G.os and _G.os.getenv
	local value = getenv and getenv("ENGINE_VERBOSE") or ""
	if value ~= "" and value ~= "0" then
		print(text)
	end
end

-- Called once the game logic has run: counts the launches in the settings.
function updateValues()
	settings.launches = (settings.launches or 0) + 1
	savePersistentLuaFile("settings.lua", "settings")
	debugPrint(format("Lantern Drift: launch %d\n", settings.launches))
end

-- The language of the texts: German when the system's locale asks for it,
-- else English (the texts ship in these two); and the locale asked for, as
-- the system gives it ("C" when no variable is set).
local function systemLanguage()
	local getenv = _G.os and _G.os.getenv
	local text = ""
	if getenv then
		for _, variable in ipairs({ "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG" }) do
			text = getenv(variable) or ""
			if text ~= "" then
				break
			end
		end
	end
	if _G.string.sub(text, 1, 2) == "de" then
		return "de_DE", text
	end
	return "en_EN", text ~= "" and text or "C"
end

-- The start-up files that failed to load (the host's start-up reads them
-- before the game logic, then calls onLoadLuaFileFail), with the reasons.
local failedFiles = {}

-- Why file could not be read, in one line: the interpreter's position and
-- message ("scripts/starLimits.lua:3: ...") where it gives one.
local function readFailure(file, why)
	why = _G.tostring(why):match("^[^\n]*")
	if why:find("No such file", 1, true) then
		return "not in the data folder"
	end
	local at = why:find(file .. ":", 1, true)
	return "cannot be read: " .. (at and why:sub(at) or why)
end

-- Whether the game starts with the data's problems: true when there are
-- none; else their lines and the summary are printed and the game ends.
local function startsWith(problems)
	if reportProblems(problems) then
		return true
	end
	print(format("Lantern Drift: %d problem%s in the game's data (above): the game does not start\n", #problems, #problems == 1 and "" or "s"))
	requestExit(1)
	return false
end

-- Called once at start-up, after every start-up file is loaded.
function createStartUpAssets()
	local problems = {}
	-- The tables the start reads, each a table (a list where it is one).
	for _, t in ipairs({ { "LEVELS", LEVELS }, { "SOUNDS", SOUNDS }, { "MATERIALS", MATERIALS }, { "themes", themes } }) do
		if _G.type(t[2]) ~= "table" then
			problems[#problems + 1] = format("%s: %s is %s, not a table", DEFINITIONS_FILE, t[1], shown(t[2]))
		end
	end
	if not startsWith(problems) then
		return
	end
	if failedFiles[STARS_FILE] then
		problems[#problems + 1] = STARS_FILE .. ": " .. readFailure(STARS_FILE, failedFiles[STARS_FILE])
	else
		local levels = 0
		for _ in pairs(starTable or {}) do
			levels = levels + 1
		end
		print(format("Lantern Drift: %d levels with star limits\n", levels))
	end
	res.createAudioOutput(2, 16, 44100)
	for i, clip in ipairs(SOUNDS) do
		local file = _G.type(clip) == "string" and audioPath .. "/" .. clip .. ".wav"
		local found, why = false, nil
		if file then
			found, why = _G.pcall(checkForLuaFile, file)
		end
		if not file then
			problems[#problems + 1] = format("%s: SOUNDS holds %s (entry %d), not a sound's name", DEFINITIONS_FILE, shown(clip), i)
		elseif found then
			res.createAudio(file, clip, false)
		else
			local reason = readFailure(file, why)
			problems[#problems + 1] = format("%s: SOUNDS names \"%s\", but %s %s%s", DEFINITIONS_FILE, clip, file,
				reason:find("^not") and "is " or "", reason)
		end
	end
	res.createSpriteSheet("sprites/menu.dat")
	res.createSpriteSheet("sprites/scenery.dat")
	res.createSpriteSheet("sprites/play.dat")
	res.createBitmapFont(fontPath .. "/blocky.dat")
	res.useFont("blocky")
	res.createTextGroupSet(localizationPath .. "/TEXTS_BASIC.dat")

	-- All the data, before the first frame: a problem ends the game here,
	-- with a line for each, rather than when a player reaches it. A check
	-- that stops on a value it did not foresee is one line too.
	local function check(file, checker, ...)
		local checked, why = _G.pcall(checker, problems, ...)
		if not checked then
			problems[#problems + 1] = format("%s: cannot be checked: %s", file, _G.tostring(why):match("^[^\n]*"))
		end
	end
	-- The checks read from their file, given what they check by.
	local holder = {}
	local read, why = _G.pcall(function()
		loadLuaFileToObject(CHECK_FILE, holder, "")
		dataCheck = holder.newDataCheck({ _G = _G, print = print, res = res, levelPath = levelPath, themes = themes, starTable = starTable,
			checkForLuaFile = checkForLuaFile, loadLuaFileToObject = loadLuaFileToObject, DEFINITIONS = DEFINITIONS,
			MATERIALS = MATERIALS, LEVELS = LEVELS, BOUNDS = BOUNDS, DEFINITIONS_FILE = DEFINITIONS_FILE, STARS_FILE = STARS_FILE,
			keysOf = keysOf, nearest = nearest, contains = contains, shown = shown, isLuaName = isLuaName, inBounds = inBounds })
	end)
	if not read then
		problems[#problems + 1] = CHECK_FILE .. ": " .. readFailure(CHECK_FILE, why)
		startsWith(problems)
		return
	end
	check(DEFINITIONS_FILE, dataCheck.definitions)
	local definitionsRight = #problems == 0
	-- The level to start at: the shell's --level, else the one reached.
	local asked = _G.os and _G.os.getenv and _G.os.getenv("ENGINE_LEVEL") or ""
	local index = 1
	for i, name in ipairs(LEVELS) do
		if name == (asked ~= "" and asked or settings.level) then
			index = i
		end
	end
	-- Each level is built as it plays, in a world made afresh for each; one
	-- whose file has problems is not. Checks and builds level name of
	-- LEVELS: the count of its objects once built, else nil with its lines
	-- in problems.
	setGameParameters({ deterministicPhysics = true })
	local function checkLevel(name)
		local before = #problems
		local failed = nil
		check(levelPath .. "/" .. name .. ".lua", function(_, level)
			failed = loadCheckedLevel(problems, level)
		end, name)
		if not definitionsRight or #problems ~= before then
			return nil
		end
		local built, count = false, failed
		if not failed then
			built, count = _G.pcall(buildLevel, name)
		end
		if not built then
			problems[#problems + 1] = _G.tostring(count)
			return nil
		end
		return count
	end
	-- The level to start at is checked and built last: the game starts on
	-- that build, so that each level's file is read once. Its lines keep
	-- their place among the others' (startLines: where they go).
	local startLines = nil
	local placeOf = {}
	for i, name in ipairs(LEVELS) do
		if placeOf[name] then
			-- Play resumes at a level by its name: the second place would never be reached.
			problems[#problems + 1] = format("%s: LEVELS names %s twice (entries %d and %d): the saves keep the level reached by its name, so play would resume at one place and skip levels", DEFINITIONS_FILE, shown(name),
				placeOf[name], i)
		elseif _G.type(name) ~= "string" then
			problems[#problems + 1] = format("%s: LEVELS holds %s (entry %d), not a level's name", DEFINITIONS_FILE, shown(name), i)
		elseif not isLuaName(name) then
			problems[#problems + 1] = format("%s: LEVELS names %s, not a Lua name (letters, digits and _, not first a digit, no keyword): "
				.. "the star limits and the saves keep a level under its name", DEFINITIONS_FILE, shown(name))
		elseif i == index then
			startLines = #problems + 1
		else
			checkLevel(name)
		end
		if _G.type(name) == "string" then
			placeOf[name] = placeOf[name] or i
		end
	end
	-- What the other builds left behind goes with them.
	objects.world = {}
	local startBuilt = nil
	if startLines then
		local after = #problems
		startBuilt = checkLevel(LEVELS[index])
		for k = after + 1, #problems do
			_G.table.insert(problems, startLines + k - after - 1, _G.table.remove(problems, k))
		end
	end
	-- (Limits that could not be read have their one line above.)
	if not failedFiles[STARS_FILE] then
		check(STARS_FILE, dataCheck.stars)
	end
	if asked ~= "" and not contains(LEVELS, asked) then
		problems[#problems + 1] = format("--level %s: no such level in LEVELS of %s (%s)", asked, DEFINITIONS_FILE, nearest(asked, LEVELS))
	end
	if not startsWith(problems) then
		return
	end
	if asked == "" and settings.level ~= nil and not contains(LEVELS, settings.level) then
		-- A level renamed or taken out since the saves were written.
		print(printable(format("Lantern Drift: the level reached in the saves (settings.lua), %s, is not in LEVELS of %s: the game starts at %s\n",
			shown(settings.level), DEFINITIONS_FILE, LEVELS[1])))
	end
	local started = startLevel(index, startBuilt)
	setGameParameters({ deterministicPhysics = false })
	if not started then
		-- Its lines are above; the game cannot start at it as things are.
		local others = {}
		for _, name in ipairs(LEVELS) do
			if name ~= LEVELS[index] then
				others[#others + 1] = name
			end
		end
		print(format("Lantern Drift: level %s (%s) does not start: fix its file, or start at another level with --level <name> (%s)\n",
			LEVELS[index], asked ~= "" and "--level" or "the level reached, kept in the saves' settings.lua",
			_G.table.concat(others, ", ")))
		requestExit(1)
	end
end

-- Before each physics step: no forces of the game's own.
function applyForcesAtPhysicsStep()
end

function clearLuaForceFunctions()
end

-- Joints that an impact broke are gone from the joints table at once (the
-- host destroys them after the step): sparks where they held.
function checkJoints()
	for i = #joints, 1, -1 do
		local joint = joints[i]
		if not objects.joints[joint.name] then
			print(format("Lantern Drift: joint %s broke at frame %d\n", joint.name, frame))
			local t = objects.world[joint.end2]
			if t then
				particles.addParticles("spark", 10, t.x * PPM, t.y * PPM, BURST_AREA, BURST_AREA, 0)
			end
			_G.table.remove(joints, i)
		end
	end
end

-- After each physics step: what broke goes, with chips, a sound and points.
function removeBlocks()
	checkJoints()
	local names = {}
	for name in pairs(deadBlocks) do
		names[#names + 1] = name
	end
	if #names == 0 then
		return
	end
	sort(names)
	-- Emptied in place: the level loader handed this table to the host.
	for _, name in ipairs(names) do
		deadBlocks[name] = nil
	end
	for _, name in ipairs(names) do
		local t = objects.world[name]
		-- A joint that goes with one of its blocks did not break.
		for i = #joints, 1, -1 do
			if joints[i].end1 == name or joints[i].end2 == name then
				_G.table.remove(joints, i)
			end
		end
		if t then
			local x, y = t.x * PPM, t.y * PPM
			if flyer and name == flyer.name then
				-- A flyer that left the level.
				remove(name)
				flyer = nil
				state = flyersLeft > 0 and "ready" or "spent"
			elseif t.target then
				particles.addParticles("wisp", 16, x, y, BURST_AREA, BURST_AREA, 0)
				particles.addParticles("spark", 8, x, y, BURST_AREA, BURST_AREA, 0)
				remove(name)
				targetsLeft = targetsLeft - 1
				addScore(TARGET_SCORE)
				play("dispel", 0.9)
				print(format("Lantern Drift: target %s destroyed at frame %d, %d left\n", name, frame, targetsLeft))
			elseif strengths[name] then
				particles.addParticles(CHIPS[t.material] or "spark", 14, x, y, BURST_AREA, BURST_AREA, 0)
				remove(name)
				blocksBroken = blocksBroken + 1
				addScore(BLOCK_SCORE[t.material] or 100)
				play("crack", 0.8)
				print(format("Lantern Drift: block %s (%s) broke at frame %d\n", name, t.material, frame))
			end
		end
	end
end

-- A block that has lost half its strength shows cracks.
local function showDamage(name)
	local t = objects.world[name]
	local start = strengths[name]
	if not t or not start or cracked[name] or not t.strength or t.strength > start / 2 then
		return
	end
	cracked[name] = true
	local definition = DEFINITIONS[t.definition]
	setSprite(name, definition.target and "gloom_hurt" or definition.sprite .. "_cracked")
	particles.addParticles(CHIPS[t.material] or "spark", 5, t.x * PPM, t.y * PPM, BURST_AREA, BURST_AREA, 0)
end

-- Contacts: sensors only report; the host has taken the damage off the
-- blocks' strength by now.
function enterCollision(nameA, nameB)
end

function exitCollision(nameA, nameB)
end

function flyerCollision(flyerName, other, impact, damage)
	if damage > 0 then
		showDamage(other)
	end
	if impact > 2 then
		play("hit", min(1, impact / 12))
	end
end

function blockCollision(nameA, nameB, impact, hit, unused, lastHit)
	if hit and lastHit > 0 then
		showDamage(nameA)
		showDamage(nameB)
		if impact > 1.5 then
			play("thud", min(0.8, impact / 10))
		end
	end
end

-- A start-up file that failed to load, and why: the star limits are a
-- problem of the start's data check; the game goes on without another.
function onLoadLuaFileFail(file, why)
	failedFiles[file] = why or ""
	if file ~= STARS_FILE then
		print(format("Lantern Drift: could not load %s: %s\n", file, readFailure(file, why)))
	end
end

-- The program going to the background and back: one line for each real
-- change (the host also reports the activation at start, and may report
-- the deactivation more than once at the end).
local inBackground = false

function gameResumed()
	if inBackground then
		inBackground = false
		print("Lantern Drift: resumed\n")
	end
end

function gamePaused(ending)
	-- The end of the run deactivates the program too: that is no pause.
	if not inBackground and not ending then
		inBackground = true
		print("Lantern Drift: paused\n")
	end
end

function resolutionChanged()
	layOut()
	hint = nil
	print(format("Lantern Drift: screen %d x %d\n", screenWidth, screenHeight))
end

-- Pauses (the world, its particles and the aiming path stand still; the
-- touches are not read) or goes on.
local function setPaused(on)
	if on ~= paused then
		paused = on
		setPhysicsEnabled(not on, "pause")
	end
end

-- One frame: dt is the game's time step, rawDt the wall-clock frame time.
function update(dt, rawDt)
	frame = frame + 1
	soundsThisFrame = 0
	if frame == 1 then
		local language, locale = systemLanguage()
		res.loadLocale("TEXTS_BASIC", language)
		res.useLocale(language)
		print(format("Lantern Drift: texts in %s for the system locale %s\n", language, locale))
	end
	checkJoints()
	-- Keys: R starts the level again, P or Escape pauses and goes on.
	if keyPressed.R and level then
		-- The level is read afresh (packed anew, it plays as changed); one
		-- that now has problems is not started, and the level goes on.
		local problems = {}
		dataCheck.level(problems, level.name)
		if reportProblems(problems) then
			setPaused(false)
			print(format("Lantern Drift: level %s restarted at frame %d\n", level.name, frame))
			if not startLevel(level.index) then
				-- Its load failed half way: the level cannot go on.
				print(format("Lantern Drift: level %s could not be built again (above): the game ends\n", level.name))
				requestExit(1)
			end
			return
		end
		print(format("Lantern Drift: level %s not restarted: its file has the problems above; the level goes on\n", level.name))
	end
	if keyPressed.P or keyPressed.ESCAPE then
		setPaused(not paused)
		print(format("Lantern Drift: %s at frame %d\n", paused and "paused" or "going on", frame))
	end
	if paused then
		return
	end
	local t = flyer and objects.world[flyer.name]
	if t then
		followCamera(t.x * PPM, t.y * PPM)
	else
		followCamera()
	end
	if state == "won" or state == "lost" then
		stateTimer = stateTimer - dt
		if stateTimer <= 0 and not startLevel(state == "won" and level.index % #LEVELS + 1 or level.index) then
			-- A level packed anew with problems during the run.
			print("Lantern Drift: the next level's file has the problems above: the game ends\n")
			requestExit(1)
		end
		return
	end
	if level.targets > 0 and targetsLeft <= 0 then
		win()
		return
	end
	if state == "ready" or state == "aiming" then
		handleTouches()
	elseif state == "flying" then
		fly(dt)
	elseif state == "spent" and not hasAwakeObjects then
		lose()
	end
end

-- The launcher: the fork and, while aiming, the band in two strands from
-- its tips around the pulled flyer. Screen pixels from world pixels.
local function screenOf(x, y)
	return (x - view.left) * view.scale, (y - view.top) * view.scale
end

-- The breakable lines still standing (distance joints), as cords from the
-- bottom of the upper block to the top of the lower one.
local function drawLines()
	for _, joint in ipairs(joints) do
		local a, b = objects.world[joint.end1], objects.world[joint.end2]
		if joint.type == 1 and a and b and objects.joints[joint.name] then
			local ax, ay = a.x * PPM, a.y * PPM
			local bx, by = b.x * PPM, b.y * PPM
			local dx, dy = bx - ax, by - ay
			local length = sqrt(dx * dx + dy * dy)
			if length > 0 then
				-- From the edge of each block along the line between them.
				local fromA = (DEFINITIONS[a.definition].height or 0) * PPM / 2
				local fromB = (DEFINITIONS[b.definition].radius or 0) * PPM
				local x1, y1 = screenOf(ax + dx / length * fromA, ay + dy / length * fromA)
				local x2, y2 = screenOf(bx - dx / length * fromB, by - dy / length * fromB)
				setRenderState(0, 0, 1, 1, 0, 0, 0, 1)
				drawRubberband(x1, y1, x2, y2, 3 * view.scale, "rope")
			end
		end
	end
end

local function drawLauncher()
	local s = view.scale
	local waiting = state == "ready" or state == "aiming"
	local fx, fy = LAUNCH.x, LAUNCH.y
	if drag then
		fx, fy = fx + drag.pull.x, fy + drag.pull.y
	end
	local backX, backY = screenOf(FORK_TIPS[1].x, FORK_TIPS[1].y)
	local frontX, frontY = screenOf(FORK_TIPS[2].x, FORK_TIPS[2].y)
	local ballX, ballY = screenOf(fx, fy)
	if waiting then
		setRenderState(0, 0, 1, 1, 0, 0, 0, 1)
		drawRubberband(backX, backY, ballX, ballY, 5 * s, "band")
	end
	if waiting and flyersLeft > 0 then
		setRenderState(0, 0, s, s, 0, 0, 0, 1)
		res.drawSprite("lantern", ballX / s, ballY / s)
		setRenderState(0, 0, 1, 1, 0, 0, 0, 1)
		drawRubberband(ballX, ballY, frontX, frontY, 5 * s, "band")
	end
end

-- The score, the flyers left and the level, the level's best score and
-- stars as text elements, top left; a hint in a box while the first flyer
-- waits, beside them where it fits, else under them; the result, the
-- stars and a new best at the end; the pause. Sizes follow the screen: the
-- text is drawn at whole scales, twice as large from 1920 x 1080 on.
local HUD_MARGIN = 16
local HUD_GAP = 6
local scoreText = { visible = true, font = "blocky", group = "PLAIN", text = "0", x = HUD_MARGIN, y = HUD_MARGIN, scaleX = 2, scaleY = 2 }
local levelText = { visible = true, font = "blocky", group = "PLAIN", text = "", x = HUD_MARGIN, y = 0, scaleX = 1, scaleY = 1 }
local bestText = { visible = true, font = "blocky", group = "PLAIN", text = "", x = HUD_MARGIN, y = 0, scaleX = 1, scaleY = 1 }
local keysText = { visible = true, font = "blocky", group = "PLAIN", text = "", x = HUD_MARGIN, y = 0, scaleX = 1, scaleY = 1 }
local centredText = { visible = true, font = "blocky", group = "PLAIN", text = "", x = 0, y = 0, scaleX = 3, scaleY = 3, hanchor = "HCENTER" }
local HINT_WIDTH = 220
local HINT_BORDER = 8
local HINT_PADDING = 6
local BOX_PARTS = {
	topLeft = "box_topLeft", topMiddle = "box_topMiddle", topRight = "box_topRight",
	left = "box_left", center = "box_center", right = "box_right",
	bottomLeft = "box_bottomLeft", bottomMiddle = "box_bottomMiddle", bottomRight = "box_bottomRight",
}
hint = nil

-- The largest whole scale up to most at which text fits width pixels (at least 1).
local function fittingScale(text, width, most)
	local w = res.getStringWidth(text)
	if w <= 0 then
		return most
	end
	return max(1, min(most, floor(width / w)))
end

-- Draws element with its text at its place; returns the bottom of the line.
local function drawLine(element, text, y)
	element.text = text
	element.y = y
	setRenderState(0, 0, 1, 1, 0, 0, 0, 1)
	drawUITextNative(element)
	return y + res.getFontHeight() * element.scaleY
end

-- One clipped line, drawn by drawUITextNative: the lines are localised
-- already, so they are drawn through a group the resources do not hold.
local function drawHintLine(line, x, y, sx, sy, angle)
	setRenderState(0, 0, sx, sy, angle)
	res.drawString("PLAIN", line.text, x / sx, y / sy + (line.row - 1) * res.getFontLeading())
end

-- The hint box with its text at scale, right of the text lines that end at
-- right (their widest point) when it fits there, else under them (bottom).
local function makeHint(right, bottom, scale)
	res.useFont("blocky")
	local inset = HINT_BORDER + HINT_PADDING
	clipText("TEXTS_BASIC", "AIM", min(HINT_WIDTH, (screenWidth - 2 * HUD_MARGIN - 2 * inset) / scale))
	local lines = {}
	for i, text in ipairs(clippedText.lines) do
		lines[i] = { text = text, row = i, draw = drawHintLine }
	end
	local box = {
		width = clippedText.widestLine * scale + 2 * inset,
		textWidth = clippedText.widestLine * scale,
		height = ((#lines - 1) * res.getFontLeading() + res.getFontHeight()) * scale + 2 * inset,
	}
	-- Centred at the top, else at the right edge, else under the text.
	box.x, box.y = screenWidth / 2, HUD_MARGIN
	if box.x - box.width / 2 < right + HUD_MARGIN then
		box.x = screenWidth - HUD_MARGIN - box.width / 2
		if box.x - box.width / 2 < right + HUD_MARGIN then
			box.x, box.y = HUD_MARGIN + box.width / 2, bottom + HUD_MARGIN
		end
	end
	box.text = { visible = true, clipped = true, font = "blocky", lines = lines,
		x = box.x - box.width / 2 + inset, y = box.y + inset, scaleX = scale, scaleY = scale }
	return box
end

-- The banner of key (PAUSED, WON, LOST) on a box of its own (the hint's),
-- so that it reads over any scenery: its lines (the text broken where it
-- is wider than the screen at scale 1), then for a win the stars, centred
-- by their count, and a new best. Its top lies under the text lines that
-- end at linesBottom and under the hint box (when one shows), at 0.3 of
-- the height at least; where the box would then pass the screen's bottom,
-- it lies under the text lines and takes the hint's place (coversHint).
local function layOutBanner(key, linesBottom, hintBox, u)
	local inset = HINT_BORDER + HINT_PADDING
	local room = screenWidth - 2 * HUD_MARGIN - 2 * inset
	local text = res.getString("TEXTS_BASIC", key)
	local b = { key = key, inset = inset, lines = { text } }
	b.scale = fittingScale(text, room, 3 * u)
	if res.getStringWidth(text) * b.scale > room then
		clipText("TEXTS_BASIC", key, room / b.scale)
		b.lines = {}
		for i, line in ipairs(clippedText.lines) do
			b.lines[i] = line
		end
	end
	local textWidth = 0
	for _, line in ipairs(b.lines) do
		textWidth = max(textWidth, res.getStringWidth(line) * b.scale)
	end
	b.textWidth = textWidth
	b.textHeight = #b.lines * res.getFontHeight() * b.scale
	b.won = state == "won" and not paused
	b.size = 24 * b.scale * 2 / 3
	b.best = b.won and newBest and res.getString("TEXTS_BASIC", "NEW_BEST") or nil
	b.bestScale = b.best and fittingScale(b.best, room, 2 * u) or 0
	local height, width = b.textHeight, textWidth
	if b.won then
		height = height + HUD_MARGIN + b.size
		width = max(width, 3 * b.size * 1.3)
	end
	if b.best then
		height = height + HUD_GAP + res.getFontHeight() * b.bestScale
		width = max(width, res.getStringWidth(b.best) * b.bestScale)
	end
	b.width = min(screenWidth, width + 2 * inset)
	b.height = height + 2 * inset
	local function placeUnder(bottom)
		b.top = max(bottom + HUD_MARGIN + inset, screenHeight * 0.3)
	end
	placeUnder(hintBox and hintBox.y + hintBox.height or linesBottom)
	if hintBox and b.top - inset + b.height > screenHeight - HUD_MARGIN then
		b.coversHint = true
		placeUnder(linesBottom)
	end
	return b
end

local function drawBanner(b)
	setRenderState(0, 0, 1, 1, 0, 0, 0, 1)
	drawBoxNative(BOX_PARTS, screenWidth / 2, b.top - b.inset, b.width, b.height, "HCENTER", "TOP")
	centredText.scaleX, centredText.scaleY = b.scale, b.scale
	centredText.x = screenWidth / 2
	local below = b.top
	for _, line in ipairs(b.lines) do
		below = drawLine(centredText, line, below)
	end
	below = below + HUD_MARGIN
	if b.won then
		local size = b.size
		setRenderState(0, 0, size / 24, size / 24, 0, 0, 0, 1)
		for i = 1, stars do
			res.drawSprite("star", (screenWidth / 2 + (i - (stars + 1) / 2) * size * 1.3) * 24 / size, (below + size / 2) * 24 / size)
		end
		if b.best then
			centredText.scaleX, centredText.scaleY = b.bestScale, b.bestScale
			drawLine(centredText, b.best, below + size + HUD_GAP)
		end
	end
end

-- With the log's debug lines on, the boxes of the hint and the banner and
-- their texts (left, top, right, bottom in screen pixels) each time they
-- change, so that a test can hold them against each other and the frame.
local reportedBoxes = nil
local function reportBoxes(hintBox, b)
	local function box(left, top, width, height)
		return format("%d %d %d %d", floor(left), floor(top), floor(left + width + 0.999), floor(top + height + 0.999))
	end
	local parts = { format("screen %d %d", screenWidth, screenHeight) }
	if hintBox then
		local t = hintBox.text
		parts[#parts + 1] = "hint " .. box(hintBox.x - hintBox.width / 2, hintBox.y, hintBox.width, hintBox.height)
		parts[#parts + 1] = "hintText " .. box(t.x, t.y, hintBox.textWidth, hintBox.height - 2 * (HINT_BORDER + HINT_PADDING))
	end
	if b then
		parts[#parts + 1] = "banner " .. box(screenWidth / 2 - b.width / 2, b.top - b.inset, b.width, b.height)
		parts[#parts + 1] = "bannerText " .. box(screenWidth / 2 - b.textWidth / 2, b.top, b.textWidth, b.textHeight)
	end
	local line = _G.table.concat(parts, ", ")
	if line ~= reportedBoxes then
		reportedBoxes = line
		debugPrint(format("Lantern Drift: boxes: %s\n", line))
	end
end

local function drawUserInterface()
	res.useFont("blocky")
	local shown = finalScore or scoreTable.blocks.score
	local scoreLine = res.getString("TEXTS_BASIC", "SCORE") .. " " .. floor(shown)
	local levelLine = format("%s %d   %s %d", res.getString("TEXTS_BASIC", "LEVEL"), level.index, res.getString("TEXTS_BASIC", "LANTERNS"), flyersLeft)
	local best = highscores[level.name]
	local bestLine = best and format("%s %d", res.getString("TEXTS_BASIC", "BEST"), floor(best.score or 0)) or ""
	local keysLine = res.getString("TEXTS_BASIC", "KEYS")
	-- The score is large where the screen is; every line fits the width.
	local room = screenWidth - 2 * HUD_MARGIN
	local u = max(1, floor(min(screenWidth / 960, screenHeight / 540)))
	local large = (screenWidth >= 640 and screenHeight >= 480) and 2 * u or u
	scoreText.scaleX = fittingScale(scoreLine .. "00", room, large)
	scoreText.scaleY = scoreText.scaleX
	for _, element in ipairs({ levelText, bestText, keysText }) do
		element.scaleX, element.scaleY = u, u
	end
	local y = drawLine(scoreText, scoreLine, HUD_MARGIN) + HUD_GAP
	y = drawLine(levelText, levelLine, y) + HUD_GAP
	local right = HUD_MARGIN + max(res.getStringWidth(scoreLine .. "00") * scoreText.scaleX, res.getStringWidth(levelLine) * u)
	if best then
		local bottom = drawLine(bestText, bestLine, y)
		-- The best result's stars after it, in the text's height.
		local size = res.getFontHeight() * u
		local x = HUD_MARGIN + res.getStringWidth(bestLine) * u + size
		setRenderState(0, 0, size / 24, size / 24, 0, 0, 0, 1)
		for i = 1, best.stars or 0 do
			res.drawSprite("star", (x + (i - 1) * size * 1.2) * 24 / size, (y + size / 2) * 24 / size)
		end
		right = max(right, x + 3 * size * 1.2)
		y = bottom + HUD_GAP
	end
	y = drawLine(keysText, keysLine, y) + HUD_GAP
	right = max(right, HUD_MARGIN + res.getStringWidth(keysLine) * u)
	local showHint = flyersLaunched == 0 and (state == "ready" or state == "aiming")
	if showHint then
		hint = hint or makeHint(right, y - HUD_GAP, u)
	end
	-- The banner in the middle, under the lines and the hint.
	local key = nil
	if paused then
		key = "PAUSED"
	elseif state == "won" or state == "lost" then
		key = state == "won" and "WON" or "LOST"
	end
	local banner = key and layOutBanner(key, y, showHint and hint, u)
	-- Where the banner does not fit under the hint, it takes the hint's
	-- place while it shows.
	if banner and banner.coversHint then
		showHint = false
	end
	if showHint then
		setRenderState(0, 0, 1, 1, 0, 0, 0, 1)
		drawBoxNative(BOX_PARTS, hint.x, hint.y, hint.width, hint.height, "HCENTER", "TOP")
		drawUITextNative(hint.text)
	end
	if banner then
		drawBanner(banner)
	end
	reportBoxes(showHint and hint, banner)
end

-- The theme, then the level (blocks, targets, the flyer, the trails and the
-- aiming path, particles, the foreground), then the launcher and the text.
-- The host leaves the 2D render state as its last placement, so what is
-- drawn after the scene sets its own state first. The aiming path and the
-- theme's sprites are placed by the physics simulation scale: 20 pixels per
-- metre while the level is drawn (the theme keeps its scale of 1).
function draw()
	drawBackgroundNative(-1)
	setPhysicsSimulationScale(PPM)
	drawGameNative(FOREGROUND_DEPTH)
	setPhysicsSimulationScale(1)
	drawLines()
	drawLauncher()
	drawUserInterface()
end
