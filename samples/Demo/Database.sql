-- The demo company's internal database (SQLite through sqliteodbc). The program fills the
-- tables; this script makes them empty:
--   sqlite3 Demo.db < Database.sql

-- The planner's non-combinable rules, one row per rule and company (CLIENTE); ID is given by
-- the database.
CREATE TABLE IF NOT EXISTS NoCombinaCoords (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    COORD1LON DOUBLE PRECISION NOT NULL,
    COORD1LAT DOUBLE PRECISION NOT NULL,
    RADIX1 DOUBLE PRECISION NOT NULL DEFAULT 0,
    COORD2LON DOUBLE PRECISION NOT NULL,
    COORD2LAT DOUBLE PRECISION NOT NULL,
    RADIX2 DOUBLE PRECISION NOT NULL DEFAULT 0,
    TIPO_RECHAZO INTEGER NOT NULL DEFAULT 0,
    CLIENTE VARCHAR(100) NOT NULL
);
CREATE INDEX IF NOT EXISTS NoCombinaCoordsCliente ON NoCombinaCoords (CLIENTE);

-- Conditioning zones: areas on the map that give the orders inside them a requirement value,
-- one row per zone, requirement value and company (CLIENTE). POLIGONO holds "lon,lat|" per
-- vertex; RADIO is the circle's radius in km.
CREATE TABLE IF NOT EXISTS ZonasCondicionantes (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    COORDLON DOUBLE PRECISION NOT NULL,
    COORDLAT DOUBLE PRECISION NOT NULL,
    TIPO_ZONA INTEGER NOT NULL DEFAULT 0,
    NOMBRE_CONDICIONANTE VARCHAR(100) NOT NULL,
    VALOR_CONDICIONANTE_TXT VARCHAR(255),
    VALOR_CONDICIONANTE VARCHAR(255),
    POLIGONO TEXT,
    RADIO DOUBLE PRECISION NOT NULL DEFAULT 0,
    CLIENTE VARCHAR(100) NOT NULL,
    ACTIVADO INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX IF NOT EXISTS ZonasCondicionantesCliente ON ZonasCondicionantes (CLIENTE);
