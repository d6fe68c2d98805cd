// Scene drawing: the objects drawn depth by depth, sheet group by sheet
// group, at the view's top-left point and world scale (the background colour
// and reference camera are the themes'); textured objects go to the script
// drawing's masked images, flushed after each sheet group that used them.
#include <host/SceneDrawing.h>
#include <host/Angles.h>
#include <DrawPlacement.h>
#include <host/Particles.h>
#include <host/Aiming.h>
#include <host/ParticleEffects.h>
#include <host/View.h>
#include <host/RenderObjectData.h>
#include <host/SceneObjects.h>
#include <host/MaskedImages.h>
#include <host/Themes.h>
#include <host/WorldSettings.h>
#include <host/WorldUnits.h>
#include <game/CompoSprite.h>
#include <game/Resources.h>
#include <game/Sprite.h>
#include <gr/Context.h>
#include <gr/RenderState2D.h>
#include <lang/Debug.h>
#include <box2d/box2d.h>
#include <algorithm>
#include <cmath>

namespace host
{

namespace
{

// The anchor every draw in this file passes, so each sprite is placed by its pivot, the point the
// render state's pivot and angle turn it about.
game::Anchor const SPRITE_PIVOT(game::Anchor::VPIVOT, game::Anchor::HPIVOT);

/** Draws sprite at x, y with its pivot as anchor unless the placement is not finite. */
void drawAt(gr::Context* context, game::Sprite const& sprite, float x, float y)
{
	// When placeable refuses the point (per this function's note, a placement that is not finite),
	// the sprite is not drawn and the caller carries on as if it had been.
	if (draw::placeable(context->getRenderState2D(), x, y))
		sprite.draw(context, x, y, SPRITE_PIVOT);
}

/**
 * Draws a composite sprite part by part, each turning about its own pivot:
 * the state's pivot becomes the part's pivot less its offset.
 */
void drawParts(gr::Context* context, game::CompoSprite const& compo, float x, float y)
{
	gr::RenderState2D& state = context->getRenderState2D();
	for (int i = 0, n = compo.getSpriteCount(); i < n; ++i)
	{
		game::CompoSprite::Entry const& entry = compo.getSpriteEntry(i);
		if (!entry.sprite)
			continue;
		// For a part with pivot (10, 5) at offset (4, 2), the state's pivot becomes (6, 3) and the
		// part is drawn at (x + 4, y + 2).
		state.pivot = math::float2(entry.sprite->getPivotX() - entry.x, entry.sprite->getPivotY() - entry.y);
		drawAt(context, *entry.sprite, x + entry.x, y + entry.y);
	}
}

} // namespace

SceneDrawing::SceneDrawing(Core const& core, WorldSettings& settings, SceneObjects& scene, Themes& themes,
	MaskedImages& maskedImages, ParticleEffects& particles, Aiming& aiming) :
	m_core(core),
	m_settings(settings),
	m_scene(scene),
	m_themes(themes),
	m_maskedImages(maskedImages),
	m_particles(particles),
	m_aiming(aiming)
{
}

void SceneDrawing::setEditing(bool editing)
{
	m_settings.editing = editing;
	// The particle cache is cleared on every call, even when the editing flag does not change.
	m_particles.object().clearParticleCache();
}

void SceneDrawing::drawGame(int fgZ)
{
	gr::RenderState2D& state = m_core.context->getRenderState2D();
	// The particles are drawn around the objects: with true before the first depth and with false
	// after the last depth and the simulation trajectory.
	m_particles.drawInWorld(true);
	bool trailsDrawn = false;
	// The foreground theme layer is drawn just before the objects of depth fgZ, so that depth and
	// every later one cover it; with an fgZ outside 0 to DRAW_DEPTHS - 1 it is not drawn here.
	for (int z = 0; z < DRAW_DEPTHS; ++z)
	{
		if (z == fgZ)
			m_themes.drawForegroundNative();
		auto depth = m_scene.drawLists().find(z);
		// A depth with no draw list still gets the foreground drawn above, since that check comes
		// first.
		if (depth == m_scene.drawLists().end())
			continue;
		// Masked images are flushed after each sheet group that added one, so textured objects
		// come out between the groups drawn before and after theirs.
		for (auto const& [sheet, names] : depth->second)
		{
			bool masked = false;
			for (std::string const& name : names)
			{
				RenderObjectData* object = m_scene.findObject(name);
				if (!object)
				{
					// Reported on every frame the name stays in the list.
					lang::Debug::printf("drawGameNative: \"%s\" is in the draw lists without an object\n", name.c_str());
					continue;
				}
				if (object->killingVolume || !object->visible)
					continue;
				// The trajectories are drawn once a frame, at angle 0, just before the first
				// visible object that starts inactive or is tracked, so such objects cover them;
				// with no such object they are not drawn here.
				if (!trailsDrawn && (object->startsInactive || object->tracked))
				{
					draw::setAngle(state, 0.f);
					m_aiming.drawTrajectories();
					trailsDrawn = true;
				}
				// A compound sets its own pivot, angle and scale per part and gets neither
				// decorations nor masking.
				if (object->isCompound)
				{
					drawCompound(*object);
					continue;
				}
				// The isCompoSprite flag chooses the pointer: a compo object without a composite
				// sprite lands on the continue below, even if it has a plain sprite.
				game::CompoSprite const* compo = object->isCompoSprite ? object->compoSprite.ptr() : nullptr;
				game::Sprite const* sprite = object->isCompoSprite ? nullptr : object->sprite.ptr();
				if (compo)
					state.pivot = math::float2(float(compo->getPivotX()), float(compo->getPivotY()));
				else if (sprite)
					state.pivot = math::float2(sprite->getPivotX() + object->pivotOffsetX, sprite->getPivotY() + object->pivotOffsetY);
				else
					continue; // the look-up that found no sprite said so, once
				draw::setAngle(state, object->renderAngle + object->spriteAngle);
				if (object->textureImage && !compo)
					masked = addTextured(*object) || masked;
				else
					drawCompoOrNormalSprite(*object, false);
				if (object->hasDecorations)
					drawDecorations(*object);
			}
			// The draws leave an object's scale in the state; this resets it to the plain world
			// scale before the group's masked images are rendered.
			state.scale = math::float2(m_core.view.worldScale(), m_core.view.worldScale());
			if (masked)
				m_maskedImages.renderMaskedImages();
		}
	}
	m_aiming.drawSimulationTrajectory();
	m_particles.drawInWorld(false);
}

void SceneDrawing::drawCompoOrNormalSprite(RenderObjectData& object, bool unscaled)
{
	float const sx = unscaled ? 1.f : object.scaleX;
	float const sy = unscaled ? 1.f : object.scaleY;
	if (!draw::divisor(sx) || !draw::divisor(sy))
		return;
	gr::RenderState2D& state = m_core.context->getRenderState2D();
	float m = 1.f;
	// Mirroring flips the x scale and the signs of x and translation x; the angle is negated to
	// match, and a first angle set below replaces it.
	if (object.mirrored)
	{
		draw::setAngle(state, -object.renderAngle);
		m = -1.f;
	}
	if (object.useFirstAngle)
		draw::setAngle(state, object.firstAngle);
	state.scale = math::float2(m * m_core.view.worldScale() * sx, m_core.view.worldScale() * sy);
	// Dividing by sx and sy makes the position independent of the object's scale once the state's
	// scale (worldScale times sx, sy) applies: at sx = 2, PIXELS_PER_METRE * renderX / 2 times
	// worldScale * 2 gives PIXELS_PER_METRE * renderX * worldScale.
	state.translation = math::float2(m * (object.pivotOffsetX - m_core.view.topLeftX()) / sx, (object.pivotOffsetY - m_core.view.topLeftY()) / sy);
	float const x = m * PIXELS_PER_METRE * object.renderX / sx;
	float const y = PIXELS_PER_METRE * object.renderY / sy;
	if (object.isCompoSprite)
	{
		if (object.compoSprite)
			drawParts(m_core.context, *object.compoSprite, x, y);
	}
	else if (object.sprite)
		drawAt(m_core.context, *object.sprite, x, y);
}

void SceneDrawing::drawCompound(RenderObjectData& object)
{
	gr::RenderState2D& state = m_core.context->getRenderState2D();
	float const sx = object.scaleX;
	float const sy = object.scaleY;
	if (!draw::divisor(sx) || !draw::divisor(sy))
		return;
	float c = std::cos(object.renderAngle);
	float s = std::sin(object.renderAngle);
	// With a body, offsets turn by its current rotation, while the parts' drawn angles below use
	// the interpolated renderAngle.
	if (object.body)
	{
		b2Rot const& q = object.body->GetTransform().q;
		c = q.c;
		s = q.s;
	}
	// Only as many parts as the shortest of the four lists are drawn.
	size_t const parts = std::min({object.partOffsets.size(), object.partAngles.size(), object.partSprites.size(),
		object.partCompoSprites.size()});
	for (size_t i = 0; i < parts; ++i)
	{
		game::Sprite const* sprite = object.partSprites[i];
		game::CompoSprite const* compo = object.partCompoSprites[i];
		if (!sprite && !compo)
			continue; // the compound's creation reported a missing sprite, once
		b2Vec2 const& offset = object.partOffsets[i];
		// The offset turned by the rotation: with c = 0 and s = 1 (a quarter turn), offset (1, 0)
		// gives (renderX, renderY + 1).
		float const px = object.renderX + c * offset.x - s * offset.y;
		float const py = object.renderY + s * offset.x + c * offset.y;
		draw::setAngle(state, object.renderAngle + object.partAngles[i]);
		state.pivot = sprite ? math::float2(float(sprite->getPivotX()), float(sprite->getPivotY()))
							 : math::float2(float(compo->getPivotX()), float(compo->getPivotY()));
		state.scale = math::float2(m_core.view.worldScale() * sx, m_core.view.worldScale() * sy);
		state.translation = math::float2(-m_core.view.topLeftX() / sx, -m_core.view.topLeftY() / sy);
		float const x = PIXELS_PER_METRE * px / sx;
		float const y = PIXELS_PER_METRE * py / sy;
		if (sprite)
			drawAt(m_core.context, *sprite, x, y);
		else
			drawParts(m_core.context, *compo, x, y);
	}
}

void SceneDrawing::drawDecorations(RenderObjectData& object)
{
	DecorationData const* decoration = object.decoration;
	// An amount of zero or less draws nothing.
	if (!decoration || decoration->amount < 1)
		return;
	float const sx = object.scaleX * decoration->scale;
	float const sy = object.scaleY * decoration->scale;
	if (!draw::divisor(sx) || !draw::divisor(sy))
		return;
	gr::RenderState2D& state = m_core.context->getRenderState2D();
	math::float2 const pivot(float(m_core.resources->getSpritePivotX(decoration->sprite)), float(m_core.resources->getSpritePivotY(decoration->sprite)));
	float const x = PIXELS_PER_METRE * object.renderX / sx;
	float const y = PIXELS_PER_METRE * object.renderY / sy;
	float a = object.renderAngle;
	for (int i = 0; i < decoration->amount; ++i)
	{
		state.pivot = pivot;
		draw::setAngle(state, a);
		state.translation = math::float2(-m_core.view.topLeftX() / sx, -m_core.view.topLeftY() / sy);
		state.scale = math::float2(m_core.view.worldScale() * sx, m_core.view.worldScale() * sy);
		if (draw::placeable(state, x, y))
			m_core.resources->drawSprite(decoration->sprite, x, y, SPRITE_PIVOT);
		// Each copy turns by angleIncrement degrees more, kept in [0, 2 pi): fmod can return a
		// negative value, which the next step lifts by 2 pi; with 90 the copies go a, a + pi/2, a
		// + pi and so on.
		a = std::fmod(a + decoration->angleIncrement * PI / 180.f, TWO_PI);
		if (a < 0.f)
			a += TWO_PI;
		if (!std::isfinite(a))
			break; // every further copy would land at the same unplaceable angle
	}
}

bool SceneDrawing::addTextured(RenderObjectData& object)
{
	float const sx = object.scaleX;
	float const sy = object.scaleY;
	// On false nothing is added, and drawGame does not count the object toward its group's masked
	// flush.
	if (!object.textureImage || !object.sprite || !draw::divisor(sx) || !draw::divisor(sy) || !draw::divisor(object.textureScale))
		return false;
	gr::RenderState2D& state = m_core.context->getRenderState2D();
	state.translation = math::float2(-m_core.view.topLeftX() / sx, -m_core.view.topLeftY() / sy);
	state.scale = math::float2(m_core.view.worldScale() * sx, m_core.view.worldScale() * sy);
	// The texture's scale is the object's scale divided by textureScale, so a textureScale of 2
	// halves the texture relative to the sprite.
	m_maskedImages.maskedImage(object.textureName)
		->add(PIXELS_PER_METRE * object.renderX / sx, PIXELS_PER_METRE * object.renderY / sy, object.textureImage, object.sprite,
			sx / object.textureScale, sy / object.textureScale);
	return true;
}

} // namespace host
