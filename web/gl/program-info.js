// A linked program's interface, read off the program itself: the location of
// each active attribute, and a setter for each active uniform made for its
// type. A pass sets its uniforms by name from one record (setUniforms); a
// name the program lacks, or that its compiler folded away, is not active
// and so is not set. Samplers take their texture unit.

function setterFor(gl, { type, size }, location) {
    const array = size > 1;
    switch (type) {
        case gl.FLOAT:
            return array ? (v) => gl.uniform1fv(location, v) : (v) => gl.uniform1f(location, v);
        case gl.FLOAT_VEC2:
            return (v) => gl.uniform2fv(location, v);
        case gl.FLOAT_VEC3:
            return (v) => gl.uniform3fv(location, v);
        case gl.FLOAT_VEC4:
            return (v) => gl.uniform4fv(location, v);
        case gl.INT:
        case gl.BOOL:
        case gl.SAMPLER_2D:
        case gl.SAMPLER_CUBE:
            return array ? (v) => gl.uniform1iv(location, v) : (v) => gl.uniform1i(location, Number(v));
        case gl.INT_VEC2:
        case gl.BOOL_VEC2:
            return (v) => gl.uniform2iv(location, v.map(Number));
        case gl.INT_VEC3:
        case gl.BOOL_VEC3:
            return (v) => gl.uniform3iv(location, v.map(Number));
        case gl.INT_VEC4:
        case gl.BOOL_VEC4:
            return (v) => gl.uniform4iv(location, v.map(Number));
        case gl.FLOAT_MAT2:
            return (v) => gl.uniformMatrix2fv(location, false, v);
        case gl.FLOAT_MAT3:
            return (v) => gl.uniformMatrix3fv(location, false, v);
        case gl.FLOAT_MAT4:
            return (v) => gl.uniformMatrix4fv(location, false, v);
        default:
            return () => {};
    }
}

// { program, attributes: { name: location }, setters: { name: set(value) } }.
// An array uniform is set whole under its name without "[0]".
export function programInfo(gl, program) {
    const attributes = {};
    const attributeCount = gl.getProgramParameter(program, gl.ACTIVE_ATTRIBUTES);
    for (let i = 0; i < attributeCount; ++i) {
        const { name } = gl.getActiveAttrib(program, i);
        attributes[name] = gl.getAttribLocation(program, name);
    }
    const setters = {};
    const uniformCount = gl.getProgramParameter(program, gl.ACTIVE_UNIFORMS);
    for (let i = 0; i < uniformCount; ++i) {
        const info = gl.getActiveUniform(program, i);
        const location = gl.getUniformLocation(program, info.name);
        setters[info.name.replace(/\[0\]$/, '')] = setterFor(gl, info, location);
    }
    return { program, attributes, setters };
}

// Sets every uniform of `values` that the program has; the program must be
// in use.
export function setUniforms(info, values) {
    for (const [name, value] of Object.entries(values)) {
        const set = info.setters[name];
        if (set) {
            set(value);
        }
    }
}

// The location of an attribute, or -1 where the program has none.
export const attributeOf = (info, name) => (name in info.attributes ? info.attributes[name] : -1);
