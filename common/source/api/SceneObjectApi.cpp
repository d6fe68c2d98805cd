// The Lua face of the scene objects: creation, the vertex list, removal,
// the object setters and getters, texture and sprite, bound to the host's
// SceneObjects, Shapes and the setters.
#include <api/SceneObjectApi.h>
#include <host/ObjectSetters.h>
#include <host/SceneObjects.h>
#include <host/Shapes.h>
#include <lua/LuaObject.h>

namespace host
{

// Each registerMethod call binds a Lua-visible name to one member of the given object, so the
// string is what scripts call. The C++ member behind a name can be renamed freely, but changing a
// string changes the scripts' API. Only scene, shapes and setters are used here; nothing is
// created or owned.
void registerSceneObjectApi(lua::LuaObject& host, SceneObjects& scene, Shapes& shapes, ObjectSetters& setters)
{
	// All four shape creators go to shapes. The vertex list and removal below go to scene instead,
	// so the two objects' members are split by the role they play here.
	host.registerMethod("createBox", &shapes, &Shapes::createBox);
	host.registerMethod("createCircle", &shapes, &Shapes::createCircle);
	host.registerMethod("createPolygon", &shapes, &Shapes::createPolygon);
	host.registerMethod("createLineShape", &shapes, &Shapes::createLineShape);
	host.registerMethod("clearVertices", &scene, &SceneObjects::clearVertices);
	host.registerMethod("addVertex", &scene, &SceneObjects::addVertex);
	host.registerMethod("removeObject", &scene, &SceneObjects::removeObject);
	host.registerMethod("applyImpulse", &setters, &ObjectSetters::applyImpulse);
	// The script name applyForceNative differs from the member ObjectSetters::applyForce.
	// Searching the scripts for applyForce alone will not find this binding.
	host.registerMethod("applyForceNative", &setters, &ObjectSetters::applyForce);
	host.registerMethod("setPosition", &setters, &ObjectSetters::setPosition);
	host.registerMethod("setRotation", &setters, &ObjectSetters::setRotation);
	host.registerMethod("setSpriteRotation", &setters, &ObjectSetters::setSpriteRotation);
	host.registerMethod("setDecorationObjects", &setters, &ObjectSetters::setDecorationObjects);
	host.registerMethod("setPivotOffset", &setters, &ObjectSetters::setPivotOffset);
	host.registerMethod("setScale", &setters, &ObjectSetters::setScale);
	host.registerMethod("setVelocity", &setters, &ObjectSetters::setVelocity);
	host.registerMethod("setAngularVelocity", &setters, &ObjectSetters::setAngularVelocity);
	// These getters sit on setters, not on scene, although they only read values.
	host.registerMethod("getAngularVelocity", &setters, &ObjectSetters::getAngularVelocity);
	host.registerMethod("getVelocity", &setters, &ObjectSetters::getVelocity);
	// This is the only row in the file bound with registerLuaMethod instead of registerMethod.
	// Moving it to registerMethod changes how its member is called.
	host.registerLuaMethod("getLinearVelocity", &setters, &ObjectSetters::getLinearVelocity);
	// The three ForBody members are exposed under shorter names (setFixedRotation,
	// setAngularDamping, setLinearDamping).
	host.registerMethod("setFixedRotation", &setters, &ObjectSetters::setFixedRotationForBody);
	host.registerMethod("setAngularDamping", &setters, &ObjectSetters::setAngularDampingForBody);
	host.registerMethod("setLinearDamping", &setters, &ObjectSetters::setLinearDampingForBody);
	host.registerMethod("setAsSensor", &setters, &ObjectSetters::setAsSensor);
	host.registerMethod("multiplyVelocity", &setters, &ObjectSetters::multiplyVelocity);
	host.registerMethod("setVisible", &setters, &ObjectSetters::setVisible);
	host.registerMethod("setMaterial", &setters, &ObjectSetters::setMaterial);
	host.registerMethod("setTextureScale", &setters, &ObjectSetters::setTextureScale);
	host.registerMethod("setTexture", &setters, &ObjectSetters::setTexture);
	host.registerMethod("setSleeping", &setters, &ObjectSetters::setSleeping);
	host.registerMethod("setActive", &setters, &ObjectSetters::setActive);
	host.registerMethod("setObjectParameter", &setters, &ObjectSetters::setObjectParameter);
	host.registerMethod("setCollisionEnabled", &setters, &ObjectSetters::setCollisionEnabled);
	// The level limits go to scene, not setters, although the row sits among the setter bindings.
	host.registerMethod("setLevelLimits", &scene, &SceneObjects::setLevelLimits);
	host.registerMethod("getAngle", &setters, &ObjectSetters::getAngle);
	host.registerMethod("setSprite", &setters, &ObjectSetters::setSprite);
}

} // namespace host
