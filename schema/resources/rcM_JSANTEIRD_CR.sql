CREATE TABLE IF NOT EXISTS "OVO2"."M_JSANTEIRD"
(
    "RDCD" integer NOT NULL,
    "RDNM" character varying(64) COLLATE pg_catalog."default",
    "KBNCD" character varying(1) COLLATE pg_catalog."default",
    "KBNNO" integer,
    "KBNEDA" integer,
    CONSTRAINT "M_JSANTEIRD_pkey" PRIMARY KEY ("RDCD")
)

TABLESPACE pg_default;

COMMENT ON TABLE "OVO2"."M_JSANTEIRD"
    IS '除外算定レセ電コード';
